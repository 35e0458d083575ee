// A helper of the Windows tests: the program's own TLS transport, alone,
// against a server: connects to HOST PORT, runs the handshake for NAME, and
// prints either "ok" and the first line the server sends, or "failure",
// the reason's number and the library's words. Then it sends QUIT and ends
// the stream with close_notify.
//
//   tls_client.exe ADDRESS PORT NAME
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/tls_transport.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tls_client ADDRESS PORT NAME\n");
    return 2;
  }
  WSADATA data;
  WSAStartup(0x0101, &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr(argv[1]);
  addr.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[2])));
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::printf("connect failed\n");
    return 1;
  }
  platform::TlsStart start = platform::StartTls(s, argv[3]);
  if (!start.transport) {
    std::printf("failure %d %s\n", static_cast<int>(start.failure), start.detail.c_str());
    return 0;
  }
  std::string line;
  char buffer[4096];
  while (line.find('\n') == std::string::npos) {
    platform::IoResult r = start.transport->Receive(buffer, sizeof buffer);
    if (r.status == platform::IoStatus::kDone) {
      line.append(buffer, r.bytes);
    } else if (r.status == platform::IoStatus::kWouldBlock) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(start.transport->Socket(), &set);
      select(0, &set, nullptr, nullptr, nullptr);
    } else {
      break;
    }
  }
  std::printf("ok %s", line.c_str());
  const char quit[] = "QUIT\r\n";
  start.transport->Send(quit, sizeof quit - 1);
  start.transport->Close();
  return 0;
}
