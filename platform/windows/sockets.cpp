// Windows sockets 1.1 beneath the TCP transport.
#include <climits>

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

bool WaitForSocket(SOCKET s, bool read, bool write, SocketReady& ready, int timeoutMs) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  if (read) FD_SET(s, &readable);
  if (write) FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // The first argument is ignored by Winsock.
  if (::select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &limit) == SOCKET_ERROR)
    return false;
  const bool broken = FD_ISSET(s, &failed) != 0;
  ready.readable = read && (broken || FD_ISSET(s, &readable) != 0);
  ready.writable = write && (broken || FD_ISSET(s, &writable) != 0);
  return true;
}

}  // namespace platform
