// The platform calls the program is written against: Windows sockets
// (ws2_32: those of Winsock 1.1, and getaddrinfo), GetAsyncKeyState (the Esc
// poll, on POSIX), wsprintfA and the console. On Windows these are the real
// ones; elsewhere our own stand-ins with the same names, types and results.
// Standard output is written through console.h; the connection's bytes go
// through the transports of transport.h.
#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
// Winsock 2 before windows.h, which would otherwise bring in Winsock 1.1.
#include <winsock2.h>
#include <ws2tcpip.h>
// After them.
#include <windows.h>
#else
#include "posix/winsock.h"
#include "posix/winuser.h"
#endif

namespace platform {

// Whether the Esc key has been pressed for the reader: at its controlling
// terminal on POSIX (GetAsyncKeyState's stand-in), in its console's own
// input on Windows.
bool EscapePressed();

// Standard input is read as raw bytes on every platform; the line reader does
// the DOS text handling itself, so both builds see the same lines.
void UseBinaryStandardInput();

// The keys that the Esc poll took from the terminal while a listing ran, to
// be read before the next bytes of |input| when |input| is that terminal, and
// empty otherwise. Each key is handed out once. On Windows, whose poll reads
// nothing from the input, there are none.
std::string TakeTypedAhead(std::FILE* input);

// The next byte of |file|, or EOF, as std::fgetc gives it. A Windows console
// whose input code page is not 932 gives what is typed as UTF-8.
int ReadInputByte(std::FILE* file);

// Opens the file that a code page 932 |name| names, as std::fopen does. Where
// lines typed at the console are converted to code page 932, the name is
// converted back, so that it names the file the user typed.
std::FILE* OpenNamedFile(const std::string& name, const char* mode);

// Whether two open streams are the same file, whatever names they were
// opened by.
bool SameOpenFile(std::FILE* a, std::FILE* b);

// Whether |file| is a file on a disk, with an end that reading reaches: not a
// terminal, a console, a pipe or a device.
bool IsRegularFile(std::FILE* file);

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
