// Windows sockets 1.1 on POSIX: the types and constants the client uses, the
// calls POSIX lacks (WSAStartup, WSACleanup, closesocket), and send and recv
// with the Winsock signatures. socket, bind, connect, shutdown, htons,
// inet_addr and gethostbyname are the system's own, which already behave as
// the client expects.
//
// recv keeps a read-ahead buffer per socket, so that the client's one-byte
// receives cost a memory copy instead of a system call each, while every
// receive still delivers exactly the next bytes of the stream.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

typedef int SOCKET;
typedef std::uint16_t WORD;

#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
};

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int closesocket(SOCKET s);

// Never raises SIGPIPE: sending into a connection the peer has closed fails
// with SOCKET_ERROR, as on Windows.
int send(SOCKET s, const char* buf, int len, int flags);

namespace platform {

struct ReadAheadBuffer {
  char* next = nullptr;
  char* end = nullptr;
};

// The buffer of the socket read last; the fast path of recv reads from it.
extern SOCKET g_readAheadSocket;
extern ReadAheadBuffer* g_readAhead;

int RecvWithRefill(SOCKET s, char* buf, int len, int flags);

}  // namespace platform

inline int recv(SOCKET s, char* buf, int len, int flags) {
#ifndef TESSAVAR_NO_READAHEAD
  platform::ReadAheadBuffer* ra = platform::g_readAhead;
  if (len == 1 && flags == 0 && s == platform::g_readAheadSocket && ra->next != ra->end) {
    *buf = *ra->next++;
    return 1;
  }
#endif
  return platform::RecvWithRefill(s, buf, len, flags);
}
