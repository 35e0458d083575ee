// Windows sockets 1.1 on POSIX: the types and constants the client uses, the
// calls POSIX lacks (WSAStartup, WSACleanup), and send with the Winsock
// signature. socket, bind, connect, shutdown, htons, inet_addr and
// gethostbyname are the system's own, which already behave as the client
// expects. recv and closesocket are the read-ahead's (platform.h), over the
// system's own recv and close (winsock.cpp).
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

// Never raises SIGPIPE: sending into a connection the peer has closed fails
// with SOCKET_ERROR, as on Windows.
int send(SOCKET s, const char* buf, int len, int flags);
