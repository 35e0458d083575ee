#include "winsock.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {
ReadAheadBuffer g_nothingBuffered;
}  // namespace

SOCKET g_readAheadSocket = INVALID_SOCKET;
ReadAheadBuffer* g_readAhead = &g_nothingBuffered;

namespace {

constexpr std::size_t kReadAheadSize = 64 * 1024;

struct SocketBuffer {
  std::vector<char> storage = std::vector<char>(kReadAheadSize);
  ReadAheadBuffer window;
};

using BufferTable = std::unordered_map<SOCKET, std::unique_ptr<SocketBuffer>>;

// Never destroyed: sockets are still read while static objects are being
// destroyed at exit (the client's last QUIT), after a local static would be
// gone.
BufferTable& Buffers() {
  static BufferTable* const buffers = new BufferTable;
  return *buffers;
}

SocketBuffer& BufferOf(SOCKET s) {
  std::unique_ptr<SocketBuffer>& slot = Buffers()[s];
  if (!slot) {
    slot = std::make_unique<SocketBuffer>();
    slot->window.next = slot->window.end = slot->storage.data();
  }
  return *slot;
}

void Select(SOCKET s, SocketBuffer& buffer) {
  g_readAheadSocket = s;
  g_readAhead = &buffer.window;
}

ssize_t ReceiveRetrying(SOCKET s, void* buf, std::size_t len, int flags) {
  ssize_t n;
  do {
    n = ::recv(s, buf, len, flags);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

int RecvWithRefill(SOCKET s, char* buf, int len, int flags) {
  if (len <= 0) return 0;
#ifdef TESSAVAR_NO_READAHEAD
  return static_cast<int>(
      ReceiveRetrying(s, static_cast<void*>(buf), static_cast<std::size_t>(len), flags));
#else
  SocketBuffer& buffer = BufferOf(s);
  Select(s, buffer);
  ReadAheadBuffer& w = buffer.window;
  if (flags != 0) {
    // Flagged receives (peeks and the like) go to the system directly; with
    // bytes still buffered they would see the stream out of order.
    if (w.next != w.end) return SOCKET_ERROR;
    return static_cast<int>(
        ReceiveRetrying(s, static_cast<void*>(buf), static_cast<std::size_t>(len), flags));
  }
  if (w.next == w.end) {
    ssize_t n =
        ReceiveRetrying(s, static_cast<void*>(buffer.storage.data()), buffer.storage.size(), 0);
    if (n <= 0) return static_cast<int>(n);
    w.next = buffer.storage.data();
    w.end = w.next + n;
  }
  std::size_t count = static_cast<std::size_t>(w.end - w.next);
  if (count > static_cast<std::size_t>(len)) count = static_cast<std::size_t>(len);
  std::memcpy(buf, w.next, count);
  w.next += count;
  return static_cast<int>(count);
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

int closesocket(SOCKET s) {
  platform::Buffers().erase(s);
  if (platform::g_readAheadSocket == s) {
    platform::g_readAheadSocket = INVALID_SOCKET;
    platform::g_readAhead = &platform::g_nothingBuffered;
  }
  return ::close(s) == 0 ? 0 : SOCKET_ERROR;
}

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
