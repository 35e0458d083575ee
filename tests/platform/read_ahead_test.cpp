// The read-ahead under recv: exactly the next bytes of the stream for every
// receive, at the buffer's boundaries and across sockets; a receive that
// blocks only when nothing is buffered; closesocket discarding what is left;
// flagged receives; the prompt acknowledgement on every refill.
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/same_bytes.h"
#include "tests/support/scripted_server.h"

namespace {

using platform::kReadAheadSize;

// A connected pair of stream sockets: the client's end is read through the
// read-ahead, the peer's end is written with the system's own calls.
struct SocketPair {
  SocketPair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    client = fds[0];
    peer = fds[1];
    // A receive that would block for good fails after a while instead, so
    // that a test of "no blocking while bytes are buffered" fails rather
    // than hangs.
    timeval limit{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~SocketPair() {
    ClosePeer();
    if (client >= 0) closesocket(client);
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void ClosePeer() {
    if (peer >= 0) ::close(peer);
    peer = -1;
  }
  // One one-byte receive: the byte, or the receive's result below zero.
  int NextByte() const {
    char byte;
    int n = recv(client, &byte, 1, 0);
    return n == 1 ? static_cast<unsigned char>(byte) : n - 1;
  }

  SOCKET client = -1;
  int peer = -1;
};

// Bytes whose pattern does not repeat with the buffer size, so that a lost,
// repeated or swapped byte at a boundary shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

TEST(ReadAhead, OneByteReceivesDeliverTheWholeStreamAtEveryBufferBoundary) {
  for (std::size_t size : {std::size_t{1}, kReadAheadSize - 1, kReadAheadSize, kReadAheadSize + 1,
                           2 * kReadAheadSize + 1}) {
    SocketPair pair;
    const std::string sent = Pattern(size);
    std::thread writer([&] {
      pair.Send(sent);
      pair.ClosePeer();
    });
    std::string received;
    for (int byte; (byte = pair.NextByte()) >= 0;) received += static_cast<char>(byte);
    writer.join();
    EXPECT_EQ(pair.NextByte(), -1) << size << ": the end of the stream stays the end";
    EXPECT_EQ(received.size(), size);
    EXPECT_TRUE(SameBytes(received, sent)) << size << " bytes";
  }
}

TEST(ReadAhead, LongerReceivesTakeWhatIsBufferedAndBlockOnlyWhenNothingIs) {
  SocketPair pair;
  pair.Send("0123456789");
  EXPECT_EQ(pair.NextByte(), '0');
  // Nine bytes are buffered; none of these receives may wait for more.
  char buf[100];
  EXPECT_EQ(recv(pair.client, buf, 3, 0), 3);
  EXPECT_EQ(std::string(buf, 3), "123");
  EXPECT_EQ(recv(pair.client, buf, static_cast<int>(sizeof buf), 0), 6);
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(recv(pair.client, buf, 0, 0), 0);
  // Nothing is buffered now: the next receive waits for the peer.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pair.Send("x");
  });
  EXPECT_EQ(pair.NextByte(), 'x');
  later.join();
}

TEST(ReadAhead, EachSocketKeepsItsOwnBufferedBytes) {
  SocketPair a, b;
  a.Send("abc");
  b.Send("xyz");
  std::string order;
  for (int i = 0; i < 3; ++i) {
    order += static_cast<char>(a.NextByte());
    order += static_cast<char>(b.NextByte());
  }
  EXPECT_EQ(order, "axbycz");
}

TEST(ReadAhead, ClosingTheSocketDiscardsWhatIsLeft) {
  SocketPair old;
  old.Send("old bytes");
  EXPECT_EQ(old.NextByte(), 'o');
  const SOCKET handle = old.client;
  EXPECT_EQ(closesocket(handle), 0);
  old.client = -1;

  // A new connection that the system gives the same handle starts with its
  // own first byte, not with what the closed one left.
  SocketPair fresh;
  if (fresh.client != handle) {
    ASSERT_EQ(::dup2(fresh.client, handle), handle);
    ::close(fresh.client);
    fresh.client = handle;
  }
  fresh.Send("new");
  EXPECT_EQ(fresh.NextByte(), 'n');
  EXPECT_EQ(fresh.NextByte(), 'e');
}

TEST(ReadAhead, FlaggedReceivesReachTheSystemOnlyWithNothingBuffered) {
  SocketPair pair;
  pair.Send("pq");
  char byte = 0;
  // Nothing buffered: the peek is the system's, and consumes nothing.
  EXPECT_EQ(recv(pair.client, &byte, 1, MSG_PEEK), 1);
  EXPECT_EQ(byte, 'p');
  EXPECT_EQ(pair.NextByte(), 'p');
  // "q" is buffered and "r" waits in the system: a peek would see the
  // stream out of order.
  pair.Send("r");
  EXPECT_EQ(recv(pair.client, &byte, 1, MSG_PEEK), SOCKET_ERROR);
  EXPECT_EQ(pair.NextByte(), 'q');
  EXPECT_EQ(pair.NextByte(), 'r');
}

TEST(ReadAhead, FailuresOfTheSystemsReceiveAreReported) {
  SocketPair pair;
  // Nothing arrives within the receive time limit.
  EXPECT_EQ(pair.NextByte(), SOCKET_ERROR - 1);
  // A handle that is no open socket.
  char byte;
  EXPECT_EQ(recv(-1, &byte, 1, 0), SOCKET_ERROR);
  // The peer has closed: the end of the stream.
  pair.ClosePeer();
  EXPECT_EQ(pair.NextByte(), -1);
}

#if defined(TCP_QUICKACK) && !defined(TESSAVAR_NO_READAHEAD)
bool QuickAck(SOCKET s) {
  int value = -1;
  socklen_t size = sizeof value;
  EXPECT_EQ(::getsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &value, &size), 0);
  return value != 0;
}

TEST(ReadAhead, EveryRefillAsksForPromptAcknowledgement) {
  unsigned short port = 0;
  const int listener = ListenOnLoopback(port, 1);
  ASSERT_GE(listener, 0);
  const SOCKET client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const int server = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);

  for (int refill = 1; refill <= 2; ++refill) {
    // The socket is put into the mode in which Linux delays its
    // acknowledgements, as exchanges of requests and replies put it.
    int off = 0;
    ASSERT_EQ(::setsockopt(client, IPPROTO_TCP, TCP_QUICKACK, &off, sizeof off), 0);
    ASSERT_FALSE(QuickAck(client));
    char byte;
    ASSERT_EQ(::write(server, "r", 1), 1);
    ASSERT_EQ(recv(client, &byte, 1, 0), 1);
    EXPECT_TRUE(QuickAck(client)) << "refill " << refill;
  }

  closesocket(client);
  ::close(server);
  ::close(listener);
}
#endif

}  // namespace
