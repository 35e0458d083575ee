// Logon and quit against a scripted server: what the greeting decides, the
// status texts, a reset, and the operations refused without a connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/scripted_server.h"

namespace {

TEST(Logon, GreetingDecidesTheConnection) {
  const struct {
    std::string greeting;
    Then then;
    std::string status;
    bool connected;
  } cases[] = {
      {"200 news ready\r\n", Then::kAnswerQuit, "200 news ready", true},
      {"201 no posting\n", Then::kAnswerQuit, "201 no posting", true},
      {"200 x\r\r\n", Then::kAnswerQuit, "200 x\r", true},
      {"502 access denied\r\n", Then::kAnswerQuit, "Logon Error!", false},
      {"", Then::kClose, "Logon Error!", false},
      {"2", Then::kClose, "2", true},  // cut off, but it begins with 2
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.then == Then::kClose ? ClosingAfter({c.greeting})
                                                 : Script{{c.greeting, kNewsBye}});
    CNNTP nntp;
    EXPECT_EQ(nntp.Logon("127.0.0.1", server.Port()), c.connected) << c.greeting;
    EXPECT_EQ(nntp.GetStatus(), c.status) << c.greeting;
    EXPECT_EQ(nntp.GetCurrentGroup().GetName(), "");
    EXPECT_EQ(nntp.Quit(), c.connected);
  }
}

TEST(Logon, ConnectFailuresAndASecondLogon) {
  CNNTP nntp;
  RefusingPort refusing;
  EXPECT_FALSE(nntp.Logon("127.0.0.1", refusing.Number()));
  EXPECT_EQ(nntp.GetStatus(), "Connect Error!");
  EXPECT_FALSE(nntp.Logon("no-such-host.invalid", 119));
  EXPECT_EQ(nntp.GetStatus(), "Connect Error!");

  Connected session({kNewsBye});
  EXPECT_FALSE(session.nntp.Logon("127.0.0.1", session.server.Port()));
  EXPECT_EQ(session.nntp.GetStatus(), "200 news.example ready");
  EXPECT_EQ(session.Requests(), "QUIT\r\n");
}

TEST(Logon, ByAHostNameThatResolves) {
  ScriptedServer server({kNewsGreeting, kNewsBye});
  CNNTP nntp;
  EXPECT_TRUE(nntp.Logon("localhost", server.Port()));
  EXPECT_EQ(nntp.GetStatus(), "200 news.example ready");
  EXPECT_TRUE(nntp.Quit());
  EXPECT_EQ(server.Received(), "QUIT\r\n");
}

// The client keeps the address it reached, with its port, for as long as
// no other logon reaches a server: a failed one leaves it, quit leaves it,
// a reset forgets it.
TEST(Logon, KeepsTheAddressItReached) {
  ScriptedServer server({kNewsGreeting, kNewsBye});
  const std::string reached = "127.0.0.1:" + std::to_string(server.Port());
  CNNTP nntp;
  EXPECT_EQ(nntp.GetServerAddress().Text(), "");
  ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  EXPECT_EQ(nntp.GetServerAddress().Text(), reached);
  EXPECT_TRUE(nntp.Quit());
  EXPECT_EQ(nntp.GetServerAddress().Text(), reached);
  RefusingPort refusing;
  EXPECT_FALSE(nntp.Logon("127.0.0.1", refusing.Number()));
  EXPECT_EQ(nntp.GetServerAddress().Text(), reached);
  nntp.Reset();
  EXPECT_EQ(nntp.GetServerAddress(), platform::ServerAddress());
}

TEST(Quit, ReadsTheReplyUpToItsFirstPeriod) {
  Connected session({"205 closing connection. Goodbye.\r\n"});
  EXPECT_EQ(session.Requests(), "QUIT\r\n");
  EXPECT_EQ(session.nntp.GetStatus(), "205 closing connection");
  EXPECT_FALSE(session.nntp.Quit());
}

TEST(Quit, WithoutAPeriodReadsToTheClose) {
  Connected session({"205 bye\r\n"}, Then::kClose);
  EXPECT_EQ(session.Requests(), "QUIT\r\n");
  EXPECT_EQ(session.nntp.GetStatus(), "205 bye\r\n");
}

TEST(Quit, DestructorQuitsAnOpenConnection) {
  ScriptedServer server({kNewsGreeting, kNewsBye});
  {
    CNNTP nntp;
    ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  }
  EXPECT_EQ(server.Received(), "QUIT\r\n");
}

TEST(Reset, QuitsAndStartsAgainAsANewClient) {
  ScriptedServer server(
      {kNewsGreeting, "215 list\r\na 1 2 y\r\n.\r\n", "211 1 1 2 a\r\n", kNewsBye});
  CNNTP nntp;
  ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  ASSERT_TRUE(nntp.List());
  ASSERT_TRUE(nntp.Group("a"));
  nntp.Reset();
  EXPECT_EQ(server.Received(), "LIST\r\nGROUP a\r\nQUIT\r\n");
  const CNNTP fresh;
  EXPECT_EQ(nntp.GetStatus(), fresh.GetStatus());
  EXPECT_EQ(nntp.GetListTime(), fresh.GetListTime());
  EXPECT_EQ(nntp.GroupsBegin(), nntp.GroupsEnd());
  EXPECT_EQ(nntp.GetCurrentGroup().GetName(), "");
  EXPECT_EQ(nntp.GetCurrentGroup().GetFirst(), -1);
  EXPECT_EQ(nntp.GetCurrentGroup().GetLast(), -1);
  EXPECT_FALSE(nntp.Quit());
  // Unconnected, it connects again; a reset without a connection sends
  // nothing.
  ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  EXPECT_TRUE(nntp.Quit());
  nntp.Reset();
  EXPECT_EQ(server.Received(1), "QUIT\r\n");
}

TEST(Operations, RefuseWithoutAConnection) {
  CNNTP nntp;
  EXPECT_FALSE(nntp.List());
  EXPECT_FALSE(nntp.Group("a"));
  EXPECT_FALSE(nntp.Title(1));
  EXPECT_FALSE(nntp.Article(1));
  EXPECT_FALSE(nntp.Quit());
  EXPECT_EQ(nntp.GetStatus(), "");
  EXPECT_EQ(nntp.GetCurrentGroup().GetFirst(), -1);
}

}  // namespace
