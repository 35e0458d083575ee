// A connection lost under a command, through the interpreter: what the
// console shows, what each connection's server received, and the state left
// behind; servers that close after GROUP, answer 400 or 503 and close, stay
// silent, are left waiting by Esc, or refuse the reconnection.
#include "shell/reconnect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/bounded_wait.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/connected_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/console_text.h"
#include "tests/support/news_articles.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/scripted_server.h"

namespace {

const std::string kGroup = "211 3 1 3 g\r\n";
const std::string kArticle = "220 1 <a>\r\nSubject: s\r\n\r\nbody\r\n.\r\n";
const std::string kArticleShown = "Subject: s\r\n\r\nbody\r\n.\r\n\n";

// A server that answers STAT and HEAD for any article of the range, each
// with its own number, so that a listing that goes on after a reconnection
// shows which articles it asked for.
Script ListingServer() {
  auto current = std::make_shared<int>(0);
  Script script{{kNewsGreeting, kGroup}};
  script.answer = [current](const std::string& request) -> Reply {
    if (request.compare(0, 5, "STAT ") == 0) {
      *current = std::atoi(request.c_str() + 5);
      return StatReply(*current);
    }
    if (request == "HEAD") return HeadReply(*current, "subject " + std::to_string(*current));
    return Reply(kNewsBye);
  };
  return script;
}

// The waits' limits of the session, and those of before afterwards.
class Reconnection : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = platform::GetWaitLimits();
    g_nntp.Reset();
  }
  void TearDown() override {
    g_nntp.Reset();
    platform::SetWaitLimits(m_saved);
    unsetenv("TESSAVAR_TIMEOUT");
  }

  // Serves |script| and logs on to it.
  ScriptedServer& Serve(Script script) {
    m_server = std::make_unique<ScriptedServer>(std::move(script));
    EXPECT_TRUE(g_nntp.Logon("127.0.0.1", m_server->Port()));
    return *m_server;
  }

  platform::WaitLimits m_saved;
  // A listing that runs away is stopped, so that its test fails, not hangs.
  ScriptedEscape m_escape{true};
  ConsoleCapture m_console;
  std::unique_ptr<ScriptedServer> m_server;
};

// The server ends the session after GROUP: with a close, with 400 and a
// close, with 503 and a close. The article is asked for once more on the
// new connection, after the group has been selected there again, and shown
// once.
TEST_F(Reconnection, ALostConnectionComesBackWithItsGroupAndTheCommandRunsOnce) {
  const struct {
    const char* what;
    std::vector<Reply> firstReplies;
    std::string said;  // the lines between the group's and the article's
  } cases[] = {
      {"a close", {kNewsGreeting, kGroup}, ReconnectedLines()},
      {"400 and a close",
       {kNewsGreeting, kGroup, "400 Idle timeout.\r\n"},
       std::string(messages::kConnectionClosed) + "\n" + messages::kServerSaid +
           "400 Idle timeout.\n" + messages::kReconnected + "\n"},
      {"503 and a close",
       {kNewsGreeting, kGroup, "503 Timeout\r\n"},
       std::string(messages::kConnectionClosed) + "\n" + messages::kServerSaid + "503 Timeout\n" +
           messages::kReconnected + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_console.New();
    Script script = ClosingAfter(c.firstReplies);
    script.later = {Script{{kNewsGreeting, kGroup, kArticle, kNewsBye}}};
    ScriptedServer& server = Serve(std::move(script));
    ExecuteCommand("group g");
    ExecuteCommand("article 1");
    EXPECT_EQ(g_nntp.GetCurrentGroup().GetName(), "g");
    EXPECT_EQ(g_nntp.GetCurrentGroup().GetLast(), 3);
    ExecuteCommand("quit");
    EXPECT_EQ(m_console.New(), "211 3 1 3 g\n" + c.said + kArticleShown + "205 bye\n");
    EXPECT_EQ(server.Received(1), "GROUP g\r\nARTICLE 1\r\nQUIT\r\n");
  }
}

// A reconnection that fails leaves the reader not connected, with no group:
// the next command is refused for want of a connection, and logon works
// without a quit.
TEST_F(Reconnection, AFailedReconnectionLeavesTheReaderNotConnectedAndLogonWorks) {
  Serve(RefusingReconnection(ClosingAfter({kNewsGreeting, kGroup})));
  ExecuteCommand("group g");
  ExecuteCommand("title 1");
  EXPECT_EQ(g_nntp.GetConnectionState(), CNNTP::ConnectionState::kNotConnected);
  EXPECT_EQ(g_nntp.GetCurrentGroup().GetName(), "");
  ExecuteCommand("group g");
  ScriptedServer other({kNewsGreeting, kGroup, kNewsBye});
  ExecuteCommand("logon nntp://127.0.0.1:" + std::to_string(other.Port()));
  ExecuteCommand("group g");
  ExecuteCommand("quit");
  // The title's status text was cut to nothing; the refused group shows it
  // again.
  EXPECT_EQ(m_console.New(), "211 3 1 3 g\n" + LostLines() + "\n\n" + kNewsGreeting.substr(0, 22) +
                                 "\n211 3 1 3 g\n205 bye\n");
  EXPECT_EQ(other.Received(), "GROUP g\r\nQUIT\r\n");
}

// A listing cut by the close goes on after the reconnection from the
// article it cut, and shows each article once.
TEST_F(Reconnection, AListingCutMidWayGoesOnFromWhereItStopped) {
  const std::string cutAt = StatReply(2).substr(0, 5);
  Script script =
      ClosingAfter({kNewsGreeting, kGroup, StatReply(1), HeadReply(1, "subject 1"), cutAt});
  script.later = {ListingServer()};
  ScriptedServer& server = Serve(std::move(script));
  ExecuteCommand("group g");
  ExecuteCommand("titles");
  ExecuteCommand("quit");
  EXPECT_EQ(m_console.New(), "211 3 1 3 g\n1  subject 1\n" + ReconnectedLines() +
                                 "2  subject 2\n3  subject 3\n205 bye\n");
  EXPECT_EQ(server.Received(1), "GROUP g\r\nSTAT 2\r\nHEAD\r\nSTAT 3\r\nHEAD\r\nQUIT\r\n");
}

// A server that goes away under a listing of a range up to 2,000,000,000
// stops it at once: no article after the cut is walked or polled.
TEST_F(Reconnection, AListingOfAHugeRangeStopsAtOnceWhenTheServerGoes) {
  Serve(RefusingReconnection(ClosingAfter(
      {kNewsGreeting, "211 2000000000 1 2000000000 g\r\n", StatReply(1), HeadReply(1, "one")})));
  ExecuteCommand("group g");
  ExecuteCommand("titles");
  EXPECT_EQ(m_escape.Polls(), 1);
  EXPECT_EQ(m_console.New(), "211 2000000000 1 2000000000 g\n1  one\n" + LostLines());
  EXPECT_EQ(g_nntp.GetCurrentGroup().GetLast(), -1);
}

// A server silent for longer than TESSAVAR_TIMEOUT is gone: the reader
// says so, and the command runs again on a new connection.
TEST_F(Reconnection, ASilentServerTimesOutAndTheCommandRunsAgain) {
  setenv("TESSAVAR_TIMEOUT", "1", 1);
  SetUpConnectionWaits();
  Script silent{{kNewsGreeting, kGroup}};
  silent.answer = [](const std::string&) { return Reply(""); };
  silent.later = {Script{{kNewsGreeting, kGroup, kArticle, kNewsBye}}};
  ScriptedServer& server = Serve(std::move(silent));
  ExecuteCommand("group g");
  ExecuteCommand("article 1");
  ExecuteCommand("quit");
  EXPECT_EQ(m_console.New(), "211 3 1 3 g\n" + std::string(messages::kConnectionTimedOut) + "\n" +
                                 messages::kReconnected + "\n" + kArticleShown + "205 bye\n");
  EXPECT_EQ(server.Received(1), "GROUP g\r\nARTICLE 1\r\nQUIT\r\n");
}

// Esc ends a wait for a silent server long before its time-out: the reply
// can no longer be told from the next, so the reader connects again, and
// the command is not run again.
TEST_F(Reconnection, EscEndsAWaitAndTheReaderConnectsAgainWithoutRetrying) {
  SetUpConnectionWaits();
  Script silent{{kNewsGreeting, kGroup}};
  silent.answer = [](const std::string&) { return Reply(""); };
  silent.later = {Script{{kNewsGreeting, kGroup, kNewsBye}}};
  ScriptedServer& server = Serve(std::move(silent));
  ExecuteCommand("group g");
  m_escape.PressAt(1);
  ExecuteCommand("article 1");
  EXPECT_EQ(m_escape.Polls(), 1);
  ExecuteCommand("quit");
  EXPECT_EQ(m_console.New(), "211 3 1 3 g\n" + std::string(messages::kConnectionStopped) + "\n" +
                                 messages::kReconnected + "\n\n205 bye\n");
  EXPECT_EQ(server.Received(1), "GROUP g\r\nQUIT\r\n");
}

TEST(ConnectionTimeout, TheVariableInWholeSecondsOrTheDefault) {
  using std::chrono::seconds;
  const struct {
    const char* value;
    seconds timeout;
  } cases[] = {
      {nullptr, seconds(60)},    {"", seconds(60)},
      {"0", seconds(60)},        {"1", seconds(1)},
      {"5", seconds(5)},         {"86400", seconds(86400)},
      {"86401", seconds(86400)}, {"99999999999999999999", seconds(86400)},
      {"-5", seconds(60)},       {"5s", seconds(60)},
      {" 5", seconds(60)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeoutFrom(c.value).count(), c.timeout.count()) << (c.value ? c.value : "(none)");
  }
}

}  // namespace
