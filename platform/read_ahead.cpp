#include "read_ahead.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

ReadAhead g_readAhead;

struct ReadAhead::SocketBuffer {
  std::vector<char> storage = std::vector<char>(kReadAheadSize);
  Window window{storage.data(), storage.data()};
};

class ReadAhead::BufferTable : public std::unordered_map<SOCKET, std::unique_ptr<SocketBuffer>> {};

int ReadAhead::Refill(SOCKET s, SocketBuffer& buffer) {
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

ReadAhead::SocketBuffer& ReadAhead::BufferOf(SOCKET s) {
  if (m_buffers == nullptr) m_buffers = new BufferTable;
  std::unique_ptr<SocketBuffer>& slot = (*m_buffers)[s];
  if (!slot) slot = std::make_unique<SocketBuffer>();
  return *slot;
}

int ReadAhead::ReceiveWithRefill(SOCKET s, char* buf, int len, int flags) {
  if (len <= 0) return 0;
  if (!kReadAhead) return SystemReceive(s, buf, len, flags);
  SocketBuffer& buffer = BufferOf(s);
  m_socket = s;
  m_window = &buffer.window;
  Window& w = buffer.window;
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

int ReadAhead::CloseSocket(SOCKET s) {
  if (m_buffers != nullptr) m_buffers->erase(s);
  if (m_socket == s) {
    m_socket = INVALID_SOCKET;
    m_window = &m_nothingBuffered;
  }
  return SystemCloseSocket(s);
}

}  // namespace platform
