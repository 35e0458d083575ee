#include "platform.h"

namespace platform {

void SocketsLayer::Start() {
  WSADATA data;
  // The result is deliberately not examined: without sockets every later
  // connect fails and reports itself. Version 2.2, that of ws2_32, whose
  // getaddrinfo the logon resolves with.
  m_started = WSAStartup(0x0202, &data) == 0;
}

SocketsLayer::~SocketsLayer() {
  if (m_started) WSACleanup();
}

}  // namespace platform
