// The Windows sockets stand-ins on POSIX: the client's one wait, which must
// say which way a socket is ready and count a closed or reset peer as ready,
// and WSAStartup, WSACleanup, closesocket and the non-blocking switch with
// the results the Windows calls give.
#include "platform/posix/winsock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/socket_wait.h"
#include "platform/system_sockets.h"
#include "tests/support/loopback_pair.h"

namespace {

using platform::SocketReady;
using platform::WaitForSocket;

// What WaitForSocket says of |s| when asked for |read| and |write|; the
// answer for a way not asked is false.
struct Answer {
  bool waited;
  bool readable;
  bool writable;
};
Answer Wait(SOCKET s, bool read, bool write) {
  SocketReady ready;
  ready.readable = !read;  // a way not asked must come back false
  ready.writable = !write;
  const bool waited = WaitForSocket(s, read, write, ready);
  return {waited, ready.readable, ready.writable};
}

void ExpectAnswer(const Answer& got, bool readable, bool writable, const char* what) {
  EXPECT_TRUE(got.waited) << what;
  EXPECT_EQ(got.readable, readable) << what;
  EXPECT_EQ(got.writable, writable) << what;
}

TEST(WaitForSocket, SaysWhichOfTheWaysAskedForIsReady) {
  LoopbackPair pair;
  // Nothing to read yet: only the way out is ready.
  ExpectAnswer(Wait(pair.client, true, true), false, true, "idle, both ways");
  ExpectAnswer(Wait(pair.client, false, true), false, true, "idle, writing");

  ASSERT_EQ(::send(pair.peer, "2", 1, 0), 1);
  ExpectAnswer(Wait(pair.client, true, false), true, false, "data, reading");
  ExpectAnswer(Wait(pair.client, true, true), true, true, "data, both ways");
  ExpectAnswer(Wait(pair.client, false, true), false, true, "data, writing only");
}

TEST(WaitForSocket, APeerThatEndedTheStreamCountsAsReadable) {
  LoopbackPair pair;
  ::close(pair.peer);
  pair.peer = -1;
  ExpectAnswer(Wait(pair.client, true, false), true, false, "orderly end");
  char byte;
  EXPECT_EQ(::recv(pair.client, &byte, 1, 0), 0);
}

TEST(WaitForSocket, AResetConnectionCountsAsReadyBothWays) {
  // Write alone too: a sender waiting for room learns of the failure at its
  // next send.
  for (const bool read : {true, false}) {
    LoopbackPair pair;
    pair.ResetPeer();
    WaitFor(pair.client, POLLIN);
    ExpectAnswer(Wait(pair.client, read, true), read, true, read ? "both ways" : "writing");
  }
}

TEST(WaitForSocket, NoOpenSocketFailsTheWaitAtOnce) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  ::close(s);
  EXPECT_FALSE(Wait(s, true, true).waited);
  EXPECT_FALSE(Wait(INVALID_SOCKET, true, false).waited);
}

TEST(Winsock, StartupGivesTheVersionAskedForAndCleanupSucceeds) {
  WSADATA data;
  std::memset(&data, 0x55, sizeof data);
  EXPECT_EQ(WSAStartup(0x0101, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  EXPECT_EQ(data.wHighVersion, 0x0101);
  EXPECT_EQ(data.szDescription[0], '\0');
  EXPECT_EQ(data.szSystemStatus[0], '\0');
  EXPECT_EQ(WSAStartup(0x0101, nullptr), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
}

TEST(Winsock, ClosesocketEndsTheStreamAndFailsOnAClosedSocket) {
  LoopbackPair pair;
  const SOCKET s = pair.client;
  pair.client = -1;
  EXPECT_EQ(closesocket(s), 0);
  char byte;
  EXPECT_EQ(::recv(pair.peer, &byte, 1, 0), 0);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
}

TEST(Winsock, SetNonBlockingSwitchesAnOpenSocketOnly) {
  LoopbackPair pair;
  EXPECT_TRUE(platform::SetNonBlocking(pair.client));
  EXPECT_NE(::fcntl(pair.client, F_GETFL) & O_NONBLOCK, 0);
  // Reading an idle non-blocking socket returns at once.
  char byte;
  EXPECT_EQ(platform::SystemReceive(pair.client, &byte, 1).status, platform::IoStatus::kWouldBlock);
  const int closed = pair.peer;
  ::close(pair.peer);
  pair.peer = -1;
  EXPECT_FALSE(platform::SetNonBlocking(closed));
}

}  // namespace
