#include <cstdio>

#include "platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace platform {

void UseBinaryStandardInput() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

void SocketsLayer::Start() {
  WSADATA data;
  // The result is deliberately not examined: without sockets every later
  // connect fails and reports itself.
  m_started = WSAStartup(0x0101, &data) == 0;
}

SocketsLayer::~SocketsLayer() {
  if (m_started) WSACleanup();
}

}  // namespace platform
