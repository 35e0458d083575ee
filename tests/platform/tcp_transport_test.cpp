// The TCP transport over a real loopback connection: what each send and
// receive returns when bytes are there, when none are, when the peer has
// ended the stream or reset it, and what the transport then waits for; the
// end of the stream at Close and at destruction.
#include "platform/tcp_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "tests/support/loopback_pair.h"

namespace {

using platform::IoResult;
using platform::IoStatus;
using platform::Readiness;

// Takes exactly |size| bytes at the peer's end (a blocking socket).
std::string PeerReceives(int peer, std::size_t size) {
  std::string got(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    const ssize_t n = ::recv(peer, &got[have], size - have, 0);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  got.resize(have);
  return got;
}

class TcpTransportTest : public ::testing::Test {
 protected:
  TcpTransportTest() : m_transport(platform::MakeTcpTransport(m_pair.client)) {
    m_pair.client = -1;  // the transport owns it now
  }

  IoResult Receive(std::string& into, std::size_t size) {
    into.assign(size, '\0');
    const IoResult r = m_transport->Receive(&into[0], size);
    into.resize(r.bytes);
    return r;
  }

  LoopbackPair m_pair;
  std::unique_ptr<platform::Transport> m_transport;
};

TEST_F(TcpTransportTest, ReceivesWhatIsThereUpToTheSizeAndWouldBlockWhenNothingIs) {
  std::string got;
  IoResult r = Receive(got, 16);
  EXPECT_EQ(r.status, IoStatus::kWouldBlock);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(m_transport->Wants(), Readiness::kReadable);

  ASSERT_EQ(::send(m_pair.peer, "200 ready\r\n", 11, 0), 11);
  WaitFor(m_transport->Socket(), POLLIN);
  r = Receive(got, 4);
  EXPECT_EQ(r.status, IoStatus::kDone);
  EXPECT_EQ(got, "200 ");
  r = Receive(got, 100);
  EXPECT_EQ(r.status, IoStatus::kDone);
  EXPECT_EQ(got, "ready\r\n");
  EXPECT_EQ(Receive(got, 100).status, IoStatus::kWouldBlock);
  EXPECT_EQ(m_transport->Wants(), Readiness::kReadable);
}

TEST_F(TcpTransportTest, TheSocketIsNonBlockingAndSendsGoOutAsGiven) {
  const int flags = ::fcntl(m_transport->Socket(), F_GETFL);
  ASSERT_NE(flags, -1);
  EXPECT_NE(flags & O_NONBLOCK, 0);
  const std::string request("GROUP \x81\x40\0x\r\n", 12);
  const IoResult r = m_transport->Send(request.data(), request.size());
  EXPECT_EQ(r.status, IoStatus::kDone);
  EXPECT_EQ(r.bytes, request.size());
  EXPECT_EQ(PeerReceives(m_pair.peer, request.size()), request);
}

TEST_F(TcpTransportTest, AFullSendBufferWouldBlockAndWantsWritableUntilAReceiveWaits) {
  const int small = 4096;
  ::setsockopt(m_transport->Socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(m_pair.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string chunk(64 * 1024, '\0');
  std::string sent;
  IoResult r{IoStatus::kDone, 0};
  // The buffers hold some kilobytes: far fewer turns than this fill them.
  for (int turn = 0; turn < 10000 && r.status == IoStatus::kDone; ++turn) {
    for (std::size_t i = 0; i < chunk.size(); ++i)
      chunk[i] = static_cast<char>('a' + (sent.size() + i) % 26);
    r = m_transport->Send(chunk.data(), chunk.size());
    if (r.status == IoStatus::kDone) sent.append(chunk, 0, r.bytes);
  }
  ASSERT_EQ(r.status, IoStatus::kWouldBlock);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(m_transport->Wants(), Readiness::kWritable);
  // Every byte reported sent arrives, in order, and nothing else.
  EXPECT_EQ(PeerReceives(m_pair.peer, sent.size()), sent);
  std::string got;
  EXPECT_EQ(Receive(got, 16).status, IoStatus::kWouldBlock);
  EXPECT_EQ(m_transport->Wants(), Readiness::kReadable);
}

TEST_F(TcpTransportTest, ThePeersOrderlyEndIsClosedAfterItsLastBytes) {
  ASSERT_EQ(::send(m_pair.peer, "205 bye\r\n", 9, 0), 9);
  ASSERT_EQ(::shutdown(m_pair.peer, SHUT_WR), 0);
  std::string got, all;
  IoResult r{IoStatus::kWouldBlock, 0};
  while (r.status == IoStatus::kWouldBlock || (r.status == IoStatus::kDone && r.bytes > 0)) {
    if (r.status == IoStatus::kWouldBlock) WaitFor(m_transport->Socket(), POLLIN);
    r = Receive(got, 100);
    all += got;
  }
  EXPECT_EQ(r.status, IoStatus::kClosed);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(all, "205 bye\r\n");
  EXPECT_EQ(Receive(got, 100).status, IoStatus::kClosed);
}

TEST_F(TcpTransportTest, AResetByThePeerFailsReceiveAndSendWithoutEndingTheProcess) {
  m_pair.ResetPeer();
  WaitFor(m_transport->Socket(), POLLIN);
  std::string got;
  EXPECT_EQ(Receive(got, 100).status, IoStatus::kFailed);
  // Sending into the reset connection fails; SIGPIPE would end the test.
  const IoResult r = m_transport->Send("QUIT\r\n", 6);
  EXPECT_EQ(r.status, IoStatus::kFailed);
  EXPECT_EQ(r.bytes, 0u);
}

TEST_F(TcpTransportTest, CloseEndsTheStreamAtThePeerAndEveryLaterCallFails) {
  m_transport->Close();
  EXPECT_EQ(m_transport->Socket(), INVALID_SOCKET);
  char byte;
  EXPECT_EQ(::recv(m_pair.peer, &byte, 1, 0), 0);
  EXPECT_EQ(m_transport->Send("x", 1).status, IoStatus::kFailed);
  EXPECT_EQ(m_transport->Receive(&byte, 1).status, IoStatus::kFailed);
  m_transport->Close();
  EXPECT_EQ(m_transport->Socket(), INVALID_SOCKET);
}

TEST_F(TcpTransportTest, DestroyingTheTransportEndsTheStreamAtThePeer) {
  m_transport.reset();
  char byte;
  EXPECT_EQ(::recv(m_pair.peer, &byte, 1, 0), 0);
}

}  // namespace
