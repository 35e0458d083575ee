#include "read_ahead.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {
ReadAheadWindow g_nothingBuffered;
}  // namespace

SOCKET g_readAheadSocket = INVALID_SOCKET;
ReadAheadWindow* g_readAhead = &g_nothingBuffered;

namespace {

struct SocketBuffer {
  std::vector<char> storage = std::vector<char>(kReadAheadSize);
  ReadAheadWindow window;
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

// Takes what the system has ready into the empty buffer; the system's result
// when that is nothing (the peer closed, or an error).
int Refill(SOCKET s, SocketBuffer& buffer) {
  int n = SystemReceive(s, buffer.storage.data(), static_cast<int>(buffer.storage.size()), 0);
  if (n <= 0) return n;
  // The client answers only after whole replies; a delayed acknowledgement
  // of this part would hold back the rest of the reply where the server
  // waits for it before sending more (Nagle's rule). Systems drop the
  // request by themselves, so it is made again on every refill.
  AcknowledgePromptly(s);
  buffer.window.next = buffer.storage.data();
  buffer.window.end = buffer.window.next + n;
  return n;
}

}  // namespace

int ReceiveWithRefill(SOCKET s, char* buf, int len, int flags) {
  if (len <= 0) return 0;
  if (!kReadAhead) return SystemReceive(s, buf, len, flags);
  SocketBuffer& buffer = BufferOf(s);
  Select(s, buffer);
  ReadAheadWindow& w = buffer.window;
  if (flags != 0) {
    if (w.next != w.end) return SOCKET_ERROR;
    return SystemReceive(s, buf, len, flags);
  }
  if (w.next == w.end) {
    int n = Refill(s, buffer);
    if (n <= 0) return n;
  }
  std::size_t count = static_cast<std::size_t>(w.end - w.next);
  if (count > static_cast<std::size_t>(len)) count = static_cast<std::size_t>(len);
  std::memcpy(buf, w.next, count);
  w.next += count;
  return static_cast<int>(count);
}

int CloseSocket(SOCKET s) {
  Buffers().erase(s);
  if (g_readAheadSocket == s) {
    g_readAheadSocket = INVALID_SOCKET;
    g_readAhead = &g_nothingBuffered;
  }
  return SystemCloseSocket(s);
}

}  // namespace platform
