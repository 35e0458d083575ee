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

// The unread part of one socket's buffer.
struct ReadAheadWindow {
  char* next = nullptr;
  char* end = nullptr;
};

// The buffer of the socket received from last; the inline fast path of
// Receive reads from it.
extern SOCKET g_readAheadSocket;
extern ReadAheadWindow* g_readAhead;

// Everything but a one-byte receive from the last socket's filled buffer:
// refills, longer receives, flagged ones, other sockets.
int ReceiveWithRefill(SOCKET s, char* buf, int len, int flags);

// recv with the Winsock signature and results, through the read-ahead.
// Flagged receives (peeks and the like) go to the system, and only while
// nothing is buffered: with bytes buffered they would see the stream out of
// order, so they fail with SOCKET_ERROR instead.
inline int Receive(SOCKET s, char* buf, int len, int flags) {
  ReadAheadWindow* window = g_readAhead;
  if (kReadAhead && len == 1 && flags == 0 && s == g_readAheadSocket &&
      window->next != window->end) {
    *buf = *window->next++;
    return 1;
  }
  return ReceiveWithRefill(s, buf, len, flags);
}

// closesocket through the read-ahead: the socket's buffered bytes are thrown
// away with it, so a later socket with the same handle starts empty.
int CloseSocket(SOCKET s);

// What each system supplies under the read-ahead: its own recv and
// closesocket, with the Winsock results, and the request that the socket
// acknowledge what it receives at once rather than after a delay (a no-op
// where the system has no such means).
int SystemReceive(SOCKET s, char* buf, int len, int flags);
int SystemCloseSocket(SOCKET s);
void AcknowledgePromptly(SOCKET s);

}  // namespace platform
