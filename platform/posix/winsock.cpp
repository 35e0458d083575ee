#include "winsock.h"

#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "../read_ahead.h"

namespace platform {

int SystemReceive(SOCKET s, char* buf, int len, int flags) {
  ssize_t n;
  do {
    n = ::recv(s, static_cast<void*>(buf), static_cast<std::size_t>(len), flags);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int SystemCloseSocket(SOCKET s) { return ::close(s) == 0 ? 0 : SOCKET_ERROR; }

void AcknowledgePromptly(SOCKET s) {
#ifdef TCP_QUICKACK
  // Linux leaves quick-acknowledgement mode again by itself (as soon as the
  // socket sends soon after receiving), so this lasts until the next
  // request. Where the socket is no TCP socket the call fails harmlessly.
  int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
  static_cast<void>(s);
#endif
}

}  // namespace platform

int WSAStartup(WORD version, WSADATA* data) {
#ifndef MSG_NOSIGNAL
  // Without a per-call flag, a closed peer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  if (data != nullptr) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = version;
    data->wHighVersion = version;
  }
  return 0;
}

int WSACleanup() { return 0; }

int send(SOCKET s, const char* buf, int len, int flags) {
  if (len < 0) return SOCKET_ERROR;
#ifdef MSG_NOSIGNAL
  flags |= MSG_NOSIGNAL;
#endif
  ssize_t n;
  do {
    n = ::send(s, static_cast<const void*>(buf), static_cast<std::size_t>(len), flags);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}
