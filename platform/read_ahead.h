// The read-ahead under the client's receives, one implementation for every
// system. The client receives one byte per call; each refill takes as much as
// the system has ready, up to kReadAheadSize bytes, so that a one-byte
// receive costs a memory copy instead of a trip into the network stack, while
// it still delivers exactly the next byte of the stream and blocks only when
// nothing is buffered. Closing a socket discards what is left of its buffer.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#include <winsock.h>
#else
#include "posix/winsock.h"
#endif

namespace platform {

constexpr std::size_t kReadAheadSize = 64 * 1024;

// The benchmarks' build without read-ahead: every receive goes straight to
// the system, one call per byte.
#ifdef TESSAVAR_NO_READAHEAD
constexpr bool kReadAhead = false;
#else
constexpr bool kReadAhead = true;
#endif

// The read-ahead of every socket: one buffer for each socket received from,
// and which of them was received from last, whose unread part the inline
// fast path of Receive reads. Built at compile time and never destroyed,
// so that it serves from the first receive to the last, the client's QUIT
// while the program's static objects are being destroyed.
class ReadAhead {
 public:
  constexpr ReadAhead() : m_window(&m_nothingBuffered) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // recv with the Winsock signature and results, through the read-ahead.
  // Flagged receives (peeks and the like) go to the system, and only while
  // nothing is buffered: with bytes buffered they would see the stream out
  // of order, so they fail with SOCKET_ERROR instead.
  int Receive(SOCKET s, char* buf, int len, int flags) {
    if (kReadAhead && len == 1 && flags == 0 && s == m_socket && m_window->next != m_window->end) {
      *buf = *m_window->next++;
      return 1;
    }
    return ReceiveWithRefill(s, buf, len, flags);
  }

  // closesocket through the read-ahead: the socket's buffered bytes are
  // thrown away with it, so a later socket with the same handle starts
  // empty.
  int CloseSocket(SOCKET s);

 private:
  // The unread part of one socket's buffer.
  struct Window {
    char* next = nullptr;
    char* end = nullptr;
  };
  struct SocketBuffer;
  class BufferTable;

  // Everything but a one-byte receive from the last socket's filled buffer:
  // refills, longer receives, flagged ones, other sockets.
  int ReceiveWithRefill(SOCKET s, char* buf, int len, int flags);
  SocketBuffer& BufferOf(SOCKET s);
  // Takes what the system has ready into the empty buffer; the system's
  // result when that is nothing (the peer closed, or an error).
  static int Refill(SOCKET s, SocketBuffer& buffer);

  SOCKET m_socket = INVALID_SOCKET;  // the socket received from last
  Window* m_window;                  // its unread bytes
  Window m_nothingBuffered;
  BufferTable* m_buffers = nullptr;  // made at the first receive, never freed
};

extern ReadAhead g_readAhead;

inline int Receive(SOCKET s, char* buf, int len, int flags) {
  return g_readAhead.Receive(s, buf, len, flags);
}

inline int CloseSocket(SOCKET s) { return g_readAhead.CloseSocket(s); }

// What each system supplies under the read-ahead: its own recv and
// closesocket, with the Winsock results, and the request that the socket
// acknowledge what it receives at once rather than after a delay (a no-op
// where the system has no such means).
int SystemReceive(SOCKET s, char* buf, int len, int flags);
int SystemCloseSocket(SOCKET s);
void AcknowledgePromptly(SOCKET s);

}  // namespace platform
