#include "platform.h"

namespace platform {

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
