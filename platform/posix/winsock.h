// Windows sockets on POSIX: the types and constants the client uses, and
// the calls POSIX lacks (WSAStartup, WSACleanup, closesocket,
// WSAGetLastError). socket, bind, connect, getsockopt, shutdown, htons,
// inet_addr, getaddrinfo, freeaddrinfo and getnameinfo are the system's own,
// which already behave as the client expects.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

typedef int SOCKET;
typedef std::uint16_t WORD;

#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

// The error codes of a connect that goes on in the background: Winsock's
// WSAEWOULDBLOCK is POSIX's EINPROGRESS, and an interrupted one goes on too.
#define WSAEWOULDBLOCK EWOULDBLOCK
#define WSAEINPROGRESS EINPROGRESS
#define WSAEINTR EINTR

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
};

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int closesocket(SOCKET s);
// The error of the last failed socket call of this thread.
int WSAGetLastError();
