// Windows sockets 1.1 beneath the TCP transport.
#include <climits>
#include <vector>

#include "../socket_wait.h"
#include "../system_sockets.h"

namespace platform {

namespace {

// Winsock takes an int length.
int Length(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

IoStatus Failure() {
  return WSAGetLastError() == WSAEWOULDBLOCK ? IoStatus::kWouldBlock : IoStatus::kFailed;
}

}  // namespace

bool SetNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

IoResult SystemSend(SOCKET s, const char* data, std::size_t size) {
  const int n = ::send(s, data, Length(size), 0);
  if (n == SOCKET_ERROR) return {Failure(), 0};
  return {IoStatus::kDone, static_cast<std::size_t>(n)};
}

// The prompt acknowledgement is left to the system. Its own means
// (WSAIoctl with SIO_TCP_SET_ACK_FREQUENCY) cannot be shown to work here:
// Wine refuses it with WSAEOPNOTSUPP.
IoResult SystemReceive(SOCKET s, char* data, std::size_t size) {
  const int n = ::recv(s, data, Length(size), 0);
  if (n == SOCKET_ERROR) return {Failure(), 0};
  if (n == 0) return {IoStatus::kClosed, 0};
  return {IoStatus::kDone, static_cast<std::size_t>(n)};
}

void SystemClose(SOCKET s) {
  ::shutdown(s, 2);
  ::closesocket(s);
}

namespace {

// select on |count| sockets; |ready| gets what each is ready for.
bool Select(const SOCKET* sockets, std::size_t count, bool read, bool write, SocketReady* ready,
            int timeoutMs) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  for (std::size_t i = 0; i < count; ++i) {
    if (read) FD_SET(sockets[i], &readable);
    if (write) FD_SET(sockets[i], &writable);
    // A connect that failed shows here, not among the writable.
    FD_SET(sockets[i], &failed);
  }
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // The first argument is ignored by Winsock.
  if (::select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &limit) == SOCKET_ERROR)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    const bool broken = FD_ISSET(sockets[i], &failed) != 0;
    ready[i].readable = read && (broken || FD_ISSET(sockets[i], &readable) != 0);
    ready[i].writable = write && (broken || FD_ISSET(sockets[i], &writable) != 0);
  }
  return true;
}

}  // namespace

bool WaitForSocket(SOCKET s, bool read, bool write, SocketReady& ready, int timeoutMs) {
  return Select(&s, 1, read, write, &ready, timeoutMs);
}

bool WaitForSockets(const std::vector<SOCKET>& sockets, bool read, bool write,
                    std::vector<SocketReady>& ready, int timeoutMs) {
  ready.assign(sockets.size(), SocketReady());
  return Select(sockets.data(), sockets.size(), read, write, ready.data(), timeoutMs);
}

}  // namespace platform
