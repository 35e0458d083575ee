// The platform calls the program is written against: Windows sockets 1.1,
// GetAsyncKeyState, wsprintfA and the console. On Windows these are the real
// ones; elsewhere our own stand-ins with the same names, types and results.
#pragma once

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <winsock.h>
#else
#include "posix/winsock.h"
#include "posix/winuser.h"
#endif

namespace platform {

// Standard input is read as raw bytes on every platform; the line reader does
// the DOS text handling itself, so both builds see the same lines.
void UseBinaryStandardInput();

// Whether two open streams are the same file, whatever names they were
// opened by.
bool SameOpenFile(std::FILE* a, std::FILE* b);

// Keeps the sockets layer up until the very end of the program. An instance
// defined before the news client is destroyed after it, so the client's last
// QUIT still goes out before WSACleanup.
class SocketsLayer {
 public:
  SocketsLayer() = default;
  SocketsLayer(const SocketsLayer&) = delete;
  SocketsLayer& operator=(const SocketsLayer&) = delete;
  ~SocketsLayer();
  void Start();

 private:
  bool m_started = false;
};

}  // namespace platform
