// The bounded wait on a real loopback socket: a silent peer times the wait
// out after the limit, the stop function ends it at the ask that says so,
// and a ready socket is never asked about. A span of waits (the connect's)
// has one limit for them all.
#include "platform/bounded_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/system_sockets.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/unanswered_port.h"

namespace {

using platform::WaitOutcome;

int g_asks = 0;
int g_stopAt = 0;
bool StopAtTheChosenAsk() { return ++g_asks == g_stopAt; }

class BoundedWait : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = platform::GetWaitLimits();
    g_asks = 0;
  }
  void TearDown() override { platform::SetWaitLimits(m_saved); }

  LoopbackPair m_pair;
  platform::WaitLimits m_saved;
};

TEST_F(BoundedWait, ASilentPeerTimesTheWaitOutAfterTheLimit) {
  platform::SetWaitLimits({std::chrono::milliseconds(250), nullptr});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::WaitWithinLimits(m_pair.client, true, false), WaitOutcome::kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(BoundedWait, TheStopFunctionEndsTheWaitAtTheAskThatSaysSo) {
  // The limit lies far beyond the test's time: only the stop ends the wait.
  platform::SetWaitLimits({std::chrono::hours(1), StopAtTheChosenAsk});
  g_stopAt = 2;
  EXPECT_EQ(platform::WaitWithinLimits(m_pair.client, true, false), WaitOutcome::kStopped);
  EXPECT_EQ(g_asks, 2);
}

TEST_F(BoundedWait, AReadySocketIsNotAskedAbout) {
  platform::SetWaitLimits({std::chrono::hours(1), StopAtTheChosenAsk});
  g_stopAt = 1;
  ASSERT_EQ(::write(m_pair.peer, "x", 1), 1);
  EXPECT_EQ(platform::WaitWithinLimits(m_pair.client, true, false), WaitOutcome::kReady);
  EXPECT_EQ(g_asks, 0);
}

TEST_F(BoundedWait, NoOpenSocketFailsTheWait) {
  EXPECT_EQ(platform::WaitWithinLimits(INVALID_SOCKET, true, false), WaitOutcome::kFailed);
}

// A socket whose connect to |port| never ends: it never becomes writable.
SOCKET Connecting(const UnansweredPort& port) {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_TRUE(platform::SetNonBlocking(s));
  sockaddr_in addr = LoopbackAddress(port.Number());
  EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), -1);
  EXPECT_EQ(errno, EINPROGRESS);
  return s;
}

TEST_F(BoundedWait, ASpanWakesUpWhenToldAndTimesOutAtItsOneLimit) {
  using Clock = platform::WaitSpan::Clock;
  platform::SetWaitLimits({std::chrono::milliseconds(1500), nullptr});
  UnansweredPort port;
  const std::vector<SOCKET> sockets = {Connecting(port), m_pair.client};
  const platform::WaitSpan span;
  const auto start = Clock::now();
  std::vector<platform::SocketReady> ready;
  // Woken before the limit, with none ready.
  ASSERT_EQ(span.WaitWritable({sockets[0]}, start + std::chrono::milliseconds(500), ready),
            WaitOutcome::kReady);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_FALSE(ready[0].writable);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
  // The limit counts from the span's start: it comes before a wake-up
  // that a limit counted from this wait would let come first.
  EXPECT_EQ(span.WaitWritable({sockets[0]}, Clock::now() + std::chrono::milliseconds(1200), ready),
            WaitOutcome::kTimedOut);
  // Which of several is ready.
  const platform::WaitSpan another;
  ASSERT_EQ(another.WaitWritable(sockets, Clock::time_point::max(), ready), WaitOutcome::kReady);
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_FALSE(ready[0].writable);
  EXPECT_TRUE(ready[1].writable);
  closesocket(sockets[0]);
}

}  // namespace
