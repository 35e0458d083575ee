// A loopback port whose server never answers a connect: a listener with a
// backlog of 0 whose queue one connection that it never accepts fills, so
// that the system drops every further SYN and a connect there waits, as at
// a server behind a firewall that drops them. Accept() takes that one
// connection, and the next retransmitted SYN is answered.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback_pair.h"
#include "tests/support/scripted_server.h"

class UnansweredPort {
 public:
  UnansweredPort() {
    m_listener = ListenOnLoopback(m_port, 0);
    EXPECT_GE(m_listener, 0);
    m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = LoopbackAddress(m_port);
    EXPECT_EQ(::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Not before the connection is in the queue: a SYN that came while its
    // handshake was still ending would be answered.
    WaitFor(m_listener, POLLIN);
  }
  ~UnansweredPort() {
    if (m_accepted >= 0) ::close(m_accepted);
    ::close(m_filler);
    ::close(m_listener);
  }
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  unsigned short Number() const { return m_port; }
  void Accept() { m_accepted = ::accept(m_listener, nullptr, nullptr); }

 private:
  int m_listener = -1;
  int m_filler = -1;
  int m_accepted = -1;
  unsigned short m_port = 0;
};
