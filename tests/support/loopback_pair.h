// Two ends of one TCP connection on loopback, for the tests of the socket
// layer beneath the client: |client| is the end under test, |peer| the end
// the test plays. Either end the test takes over is set to -1; the others
// are closed with the object.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/scripted_server.h"

class LoopbackPair {
 public:
  LoopbackPair() {
    unsigned short port = 0;
    const int listener = ListenOnLoopback(port, 1);
    EXPECT_GE(listener, 0);
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = LoopbackAddress(port);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    peer = ::accept(listener, nullptr, nullptr);
    EXPECT_GE(peer, 0);
    ::close(listener);
  }
  ~LoopbackPair() {
    if (client >= 0) ::close(client);
    if (peer >= 0) ::close(peer);
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;

  // Closes the peer's end with a reset instead of an orderly end.
  void ResetPeer() {
    const linger abort{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(peer);
    peer = -1;
  }

  int client = -1;
  int peer = -1;
};

// Waits, without a time-out of its own (the test's deadline guards it),
// until |fd| has |events| or has failed.
inline void WaitFor(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (::poll(&entry, 1, -1) < 0) {
  }
}
