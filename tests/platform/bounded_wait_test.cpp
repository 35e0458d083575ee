// The bounded wait on a real loopback socket: a silent peer times the wait
// out after the limit, the stop function ends it at the ask that says so,
// and a ready socket is never asked about.
#include "platform/bounded_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/loopback_pair.h"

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

}  // namespace
