// The connect on real loopback sockets: the addresses tried in turn, a
// connect that is never answered ended by the silence limit or by the stop
// function, and the staggered start, in which an earlier attempt that is
// slow goes on and may still win.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/bounded_wait.h"
#include "platform/tcp_transport.h"
#include "tests/support/scripted_server.h"
#include "tests/support/unanswered_port.h"

namespace {

using platform::ConnectOutcome;
using platform::ServerAddress;
using Clock = std::chrono::steady_clock;

ServerAddress Loopback(unsigned short port) {
  ServerAddress address;
  address.family = ServerAddress::Family::kIpv4;
  address.bytes = {127, 0, 0, 1};
  address.port = port;
  return address;
}

// A port where connects are taken (by the system, into the queue).
class ListeningPort {
 public:
  ListeningPort() : m_listener(ListenOnLoopback(m_port, 8)) { EXPECT_GE(m_listener, 0); }
  ~ListeningPort() { ::close(m_listener); }
  ListeningPort(const ListeningPort&) = delete;
  ListeningPort& operator=(const ListeningPort&) = delete;
  unsigned short Number() const { return m_port; }

 private:
  unsigned short m_port = 0;
  int m_listener;
};

int OpenDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dir != nullptr && ::readdir(dir) != nullptr) ++count;
  if (dir != nullptr) ::closedir(dir);
  return count;
}

int g_asks = 0;
int g_stopAt = 0;
UnansweredPort* g_freeAtStop = nullptr;
bool StopAtTheChosenAsk() { return ++g_asks == g_stopAt; }
// Lets the first address answer once the second attempt has started: the
// asks that come after the attempt delay, in slices of kStopPoll.
bool FreeTheFirstAddressLater() {
  if (++g_asks == 3) g_freeAtStop->Accept();
  return false;
}

// Stops a connect late in the delay after the second attempt: the third
// has started by then only when the second, refused, handed on at once.
Clock::time_point g_start;
bool StopLateInTheSecondDelay() {
  return Clock::now() - g_start >= platform::kConnectionAttemptDelay * 9 / 5;
}

class Connect : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = platform::GetWaitLimits();
    g_asks = 0;
  }
  void TearDown() override {
    if (m_connected != INVALID_SOCKET) closesocket(m_connected);
    platform::SetWaitLimits(m_saved);
  }

  ConnectOutcome ConnectTo(const std::vector<ServerAddress>& addresses) {
    if (m_connected != INVALID_SOCKET) closesocket(m_connected);
    m_reached = addresses.size();
    const ConnectOutcome outcome = platform::ConnectTo(addresses, m_connected, m_reached);
    EXPECT_EQ(outcome == ConnectOutcome::kConnected, m_connected != INVALID_SOCKET);
    return outcome;
  }

  SOCKET m_connected = INVALID_SOCKET;
  std::size_t m_reached = 0;
  platform::WaitLimits m_saved;
};

TEST_F(Connect, EachAddressIsTriedInTurnUntilOneTakesTheConnection) {
  platform::SetWaitLimits({std::chrono::hours(1), nullptr});
  ListeningPort listening;
  RefusingPort refusing;
  const ServerAddress open = Loopback(listening.Number());
  const ServerAddress closed = Loopback(refusing.Number());
  const struct {
    std::vector<ServerAddress> addresses;
    ConnectOutcome outcome;
    std::size_t reached;
  } cases[] = {
      {{open}, ConnectOutcome::kConnected, 0},
      {{closed, open}, ConnectOutcome::kConnected, 1},
      {{ServerAddress(), closed, open}, ConnectOutcome::kConnected, 2},
      {{closed}, ConnectOutcome::kFailed, 1},
      {{ServerAddress()}, ConnectOutcome::kFailed, 1},
      {{}, ConnectOutcome::kFailed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses.size());
    EXPECT_EQ(ConnectTo(c.addresses), c.outcome);
    EXPECT_EQ(m_reached, c.reached);
  }
}

TEST_F(Connect, AConnectNeverAnsweredEndsAtTheSilenceLimit) {
  platform::SetWaitLimits({std::chrono::seconds(1), nullptr});
  UnansweredPort first;
  UnansweredPort second;
  const auto start = Clock::now();
  EXPECT_EQ(ConnectTo({Loopback(first.Number()), Loopback(second.Number())}),
            ConnectOutcome::kTimedOut);
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(Connect, TheStopFunctionEndsAConnectNeverAnswered) {
  // The limit lies far beyond the test's time: only the stop ends it.
  platform::SetWaitLimits({std::chrono::hours(1), StopAtTheChosenAsk});
  g_stopAt = 2;
  UnansweredPort unanswered;
  EXPECT_EQ(ConnectTo({Loopback(unanswered.Number())}), ConnectOutcome::kStopped);
  EXPECT_EQ(g_asks, 2);
}

TEST_F(Connect, AnAddressNotAnsweredHandsOnToTheNextAfterTheDelayAndIsClosed) {
  // Far shorter than the test's deadline, so that a connect that waited
  // for the first address alone would end timed out.
  platform::SetWaitLimits({std::chrono::seconds(10), nullptr});
  UnansweredPort unanswered;
  ListeningPort listening;
  const int before = OpenDescriptors();
  const auto start = Clock::now();
  EXPECT_EQ(ConnectTo({Loopback(unanswered.Number()), Loopback(listening.Number())}),
            ConnectOutcome::kConnected);
  EXPECT_GE(Clock::now() - start, platform::kConnectionAttemptDelay);
  EXPECT_EQ(m_reached, 1u);
  // The attempt that lost is closed: only the connected socket is new.
  EXPECT_EQ(OpenDescriptors(), before + 1);
}

TEST_F(Connect, AnAttemptThatFailsHandsOnAtOnce) {
  platform::SetWaitLimits({std::chrono::hours(1), StopLateInTheSecondDelay});
  UnansweredPort unanswered;
  RefusingPort refusing;
  ListeningPort listening;
  g_start = Clock::now();
  EXPECT_EQ(ConnectTo({Loopback(unanswered.Number()), Loopback(refusing.Number()),
                       Loopback(listening.Number())}),
            ConnectOutcome::kConnected);
  EXPECT_EQ(m_reached, 2u);
}

TEST_F(Connect, AnEarlierAttemptGoesOnAndWinsWhenItConnectsFirst) {
  platform::SetWaitLimits({std::chrono::seconds(20), FreeTheFirstAddressLater});
  UnansweredPort first;
  UnansweredPort second;
  g_freeAtStop = &first;
  EXPECT_EQ(ConnectTo({Loopback(first.Number()), Loopback(second.Number())}),
            ConnectOutcome::kConnected);
  EXPECT_EQ(m_reached, 0u);
  EXPECT_GE(g_asks, 3);
}

}  // namespace
