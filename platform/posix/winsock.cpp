#include "winsock.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "../socket_wait.h"
#include "../system_sockets.h"

namespace platform {

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void AcknowledgePromptly(SOCKET s) {
#ifdef TCP_QUICKACK
  // The client answers only after whole replies; a delayed acknowledgement
  // of this part would hold back the rest of a reply that the server sends
  // only once the part before is acknowledged (Nagle's rule). Linux leaves
  // quick-acknowledgement mode again by itself, as soon as the socket sends
  // soon after receiving, so the request is made on every receive.
  int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
  static_cast<void>(s);
#endif
}

}  // namespace

bool SetNonBlocking(SOCKET s) {
  const int flags = ::fcntl(s, F_GETFL);
  return flags != -1 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

IoResult SystemSend(SOCKET s, const char* data, std::size_t size) {
  int flags = 0;
#ifdef MSG_NOSIGNAL
  // A closed peer fails the send instead of ending the process.
  flags |= MSG_NOSIGNAL;
#endif
  ssize_t n;
  do {
    n = ::send(s, data, size, flags);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return {IoStatus::kDone, static_cast<std::size_t>(n)};
  return {WouldBlock(errno) ? IoStatus::kWouldBlock : IoStatus::kFailed, 0};
}

IoResult SystemReceive(SOCKET s, char* data, std::size_t size) {
  ssize_t n;
  do {
    n = ::recv(s, data, size, 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    AcknowledgePromptly(s);
    return {IoStatus::kDone, static_cast<std::size_t>(n)};
  }
  if (n == 0) return {IoStatus::kClosed, 0};
  return {WouldBlock(errno) ? IoStatus::kWouldBlock : IoStatus::kFailed, 0};
}

void SystemClose(SOCKET s) {
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

namespace {

short Events(bool read, bool write) {
  return static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
}

// What poll's |revents| make the socket ready for.
SocketReady ReadyFrom(short revents, bool read, bool write) {
  const bool broken = (revents & (POLLERR | POLLHUP)) != 0;
  SocketReady ready;
  ready.readable = read && (broken || (revents & POLLIN) != 0);
  ready.writable = write && (broken || (revents & POLLOUT) != 0);
  return ready;
}

// poll on |fds|; false when a descriptor is no open socket or poll fails.
bool Poll(pollfd* fds, std::size_t count, int timeoutMs) {
  int n;
  do {
    n = ::poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
  } while (n < 0 && errno == EINTR && timeoutMs < 0);
  // A signal ends a wait with a time-out early, as the time running out
  // does: the caller then asks whether to go on waiting.
  if (n < 0 && errno == EINTR) n = 0;
  if (n < 0) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (n == 0) fds[i].revents = 0;
    if ((fds[i].revents & POLLNVAL) != 0) return false;
  }
  return true;
}

}  // namespace

bool WaitForSocket(SOCKET s, bool read, bool write, SocketReady& ready, int timeoutMs) {
  // poll passes over a negative descriptor and would wait for ever.
  if (s < 0) return false;
  pollfd fd{s, Events(read, write), 0};
  if (!Poll(&fd, 1, timeoutMs)) return false;
  ready = ReadyFrom(fd.revents, read, write);
  return true;
}

bool WaitForSockets(const std::vector<SOCKET>& sockets, bool read, bool write,
                    std::vector<SocketReady>& ready, int timeoutMs) {
  std::vector<pollfd> fds;
  fds.reserve(sockets.size());
  for (const SOCKET s : sockets) {
    if (s < 0) return false;
    fds.push_back(pollfd{s, Events(read, write), 0});
  }
  if (!Poll(fds.data(), fds.size(), timeoutMs)) return false;
  ready.clear();
  for (const pollfd& fd : fds) ready.push_back(ReadyFrom(fd.revents, read, write));
  return true;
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

int closesocket(SOCKET s) { return ::close(s) == 0 ? 0 : SOCKET_ERROR; }

int WSAGetLastError() { return errno; }
