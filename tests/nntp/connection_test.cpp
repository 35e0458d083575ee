// The client's operations against a scripted server: status texts, what
// each operation stores, and the exact requests on the wire.
#include "nntp/nntp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_server.h"

namespace {

const std::string kGreeting = "200 news.example ready\r\n";
const std::string kBye = "205 bye.\r\n";

// What the server does after the replies of a test.
enum class Then {
  kAnswerQuit,  // answers the client's final QUIT
  kClose,       // closes the connection
};

// A client connected to a server that plays |replies| after the greeting.
class Connected {
 public:
  explicit Connected(std::vector<Reply> replies, Then then = Then::kAnswerQuit)
      : server(Played(std::move(replies), then)) {
    EXPECT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  }
  // The requests the server received, after the client has quit.
  std::string Requests() {
    nntp.Quit();
    return server.Received();
  }

  ScriptedServer server;
  CNNTP nntp;

 private:
  static Script Played(std::vector<Reply> replies, Then then) {
    replies.insert(replies.begin(), kGreeting);
    if (then == Then::kClose) return ClosingAfter(std::move(replies));
    replies.push_back(kBye);
    return Script{std::move(replies)};
  }
};

std::vector<std::string> Names(const CNNTP& nntp) {
  std::vector<std::string> names;
  for (auto g = nntp.GroupsBegin(); g != nntp.GroupsEnd(); ++g) names.push_back((*g)->GetName());
  return names;
}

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
                                                 : Script{{c.greeting, kBye}});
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

  Connected session({kBye});
  EXPECT_FALSE(session.nntp.Logon("127.0.0.1", session.server.Port()));
  EXPECT_EQ(session.nntp.GetStatus(), "200 news.example ready");
  EXPECT_EQ(session.Requests(), "QUIT\r\n");
}

TEST(Logon, ByAHostNameThatResolves) {
  ScriptedServer server({kGreeting, kBye});
  CNNTP nntp;
  EXPECT_TRUE(nntp.Logon("localhost", server.Port()));
  EXPECT_EQ(nntp.GetStatus(), "200 news.example ready");
  EXPECT_TRUE(nntp.Quit());
  EXPECT_EQ(server.Received(), "QUIT\r\n");
}

TEST(Quit, ReadsTheReplyUpToItsFirstPeriod) {
  Connected session({"205 closing connection. Goodbye.\r\n"});
  EXPECT_EQ(session.Requests(), "QUIT\r\n");
  // The period itself and the text after it are left out.
  EXPECT_EQ(session.nntp.GetStatus(), "205 closing connection");
  EXPECT_FALSE(session.nntp.Quit());
}

TEST(Quit, WithoutAPeriodReadsToTheClose) {
  // The server has to close here, because without a period the close is what ends the read; the CR
  // LF then stays in the status.
  Connected session({"205 bye\r\n"}, Then::kClose);
  EXPECT_EQ(session.Requests(), "QUIT\r\n");
  EXPECT_EQ(session.nntp.GetStatus(), "205 bye\r\n");
}

TEST(Quit, DestructorQuitsAnOpenConnection) {
  ScriptedServer server({kGreeting, kBye});
  {
    CNNTP nntp;
    ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  }
  EXPECT_EQ(server.Received(), "QUIT\r\n");
}

TEST(Reset, QuitsAndStartsAgainAsANewClient) {
  ScriptedServer server({kGreeting, "215 list\r\na 1 2 y\r\n.\r\n", "211 1 1 2 a\r\n", kBye});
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
  // The refusals write no status of their own, so it is still empty as in a new client.
  EXPECT_EQ(nntp.GetStatus(), "");
  EXPECT_EQ(nntp.GetCurrentGroup().GetFirst(), -1);
}

TEST(List, StoresTheBlockAsSent) {
  Connected session(
      {"215 list follows\r\n"
       "comp.lang.c 300 1 y\r\n"
       "a.b   20  10 n\n"
       "215.odd 1 1 y\r\n"
       "..\r\n"
       " lead 5 6\r\n"
       ".\r\n",
       "215 again\r\n.\r\n"});
  EXPECT_TRUE(session.nntp.List());
  EXPECT_EQ(session.nntp.GetStatus(), "215 list follows\r\n");
  EXPECT_EQ(Names(session.nntp), (std::vector<std::string>{"comp.lang.c", "a.b", "..", ""}));
  EXPECT_EQ(session.nntp.GroupsBegin()[1]->GetLast(), 10);
  EXPECT_NE(session.nntp.GetListTime(), 0);

  EXPECT_TRUE(session.nntp.List());
  EXPECT_TRUE(Names(session.nntp).empty());
  EXPECT_EQ(session.Requests(), "LIST\r\nLIST\r\nQUIT\r\n");
}

TEST(List, RefusedOrCutOffLeavesNoList) {
  Connected session({"215 ok\r\na 1 2 y\r\n.\r\n", "480 no\r\n", "215 ok\r\nb 1 2 y\r\nc 3 4"},
                    Then::kClose);
  ASSERT_TRUE(session.nntp.List());
  std::int32_t listTime = session.nntp.GetListTime();
  EXPECT_FALSE(session.nntp.List());
  EXPECT_EQ(session.nntp.GetStatus(), "480 no\r\n");
  EXPECT_TRUE(Names(session.nntp).empty());
  EXPECT_FALSE(session.nntp.List());
  EXPECT_TRUE(Names(session.nntp).empty());
  EXPECT_EQ(session.nntp.GetListTime(), listTime);
}

TEST(Group, TakesTheTypedNameAndTheThirdAndFourthFields) {
  const struct {
    std::string reply;
    int first;
    int last;
  } cases[] = {
      {"211 42 3000 3041 comp.lang.c\r\n", 3000, 3041},
      {"  211   42  7   9   x\r\n", 7, 9},
      {"411 no such group\r\n", 0, 0},
      {"211 5 12\r\n", 12, 0},
      {"211 1 2 2147483647 g\r\n", 2, 2147483647},
      // A tab between spaces is the count; only spaces separate.
      {"211 \t 42 3000 3041 x\r\n", 42, 3000},
  };
  for (const auto& c : cases) {
    Connected session({c.reply});
    EXPECT_TRUE(session.nntp.Group("My.Group "));
    std::string trimmed = c.reply.substr(0, c.reply.size() - 2);
    EXPECT_EQ(session.nntp.GetStatus(), trimmed);
    CNNTP::CGroup group = session.nntp.GetCurrentGroup();
    EXPECT_EQ(group.GetName(), "My.Group ");
    EXPECT_EQ(group.GetFirst(), c.first) << c.reply;
    EXPECT_EQ(group.GetLast(), c.last) << c.reply;
    EXPECT_EQ(session.Requests(), "GROUP My.Group \r\nQUIT\r\n");
    EXPECT_EQ(session.nntp.GetCurrentGroup().GetName(), "");
  }
}

TEST(Title, TakesTheLastExactSubjectLine) {
  const std::string stat = "223 5 <a@b> status\r\n";
  const struct {
    std::string header;
    std::string subject;
  } cases[] = {
      {"Subject: Re: meeting\r\n", " Re: meeting"},
      {"From: a\r\nsubject: low\r\nX-Subject: other\r\n", ""},
      {"Subject:tight\r\n", "tight"},
      {"Subject: one\r\nSubject: two\n", " two"},
      {"Subject: \x82\xa0\r\n", " \x82\xa0"},
  };
  for (const auto& c : cases) {
    Connected session({stat, "221 5 <a@b> head\r\n" + c.header + ".\r\n"});
    EXPECT_TRUE(session.nntp.Title(5));
    EXPECT_EQ(session.nntp.GetStatus(), c.subject) << c.header;
    EXPECT_EQ(session.Requests(), "STAT 5\r\nHEAD\r\nQUIT\r\n");
  }
}

TEST(Title, RefusalsAndCutsEndTheExchange) {
  Connected session({"423 no such article\r\n",           // STAT refused
                     "223 6 <x> ok\r\n", "423 gone\r\n",  // HEAD refused, no block
                     "223 7 <y> ok\r\n", "221 7 <y>\r\nSubject: z\r\n.\r\n"});
  EXPECT_FALSE(session.nntp.Title(-1));
  EXPECT_EQ(session.nntp.GetStatus(), "423 no such article");
  EXPECT_FALSE(session.nntp.Title(6));
  EXPECT_EQ(session.nntp.GetStatus(), "423 gone");
  // The next exchange reads its own replies, not a block that never came.
  EXPECT_TRUE(session.nntp.Title(7));
  EXPECT_EQ(session.nntp.GetStatus(), " z");
  EXPECT_EQ(session.Requests(), "STAT -1\r\nSTAT 6\r\nHEAD\r\nSTAT 7\r\nHEAD\r\nQUIT\r\n");

  Connected cut({"223 1 <a> ok\r\n", "221 1 <a>\r\nSubject: partial\r\nFrom: x"}, Then::kClose);
  EXPECT_FALSE(cut.nntp.Title(1));
  EXPECT_EQ(cut.nntp.GetStatus(), "");

  // A HEAD status line cut off is judged by the bytes that came, as any
  // status line is.
  Connected cutStatus({"223 1 <a> ok\r\n", "42"}, Then::kClose);
  EXPECT_FALSE(cutStatus.nntp.Title(1));
  EXPECT_EQ(cutStatus.nntp.GetStatus(), "42");
}

TEST(Article, StoresEveryLineWithCrLfAsReceived) {
  Connected session({"220 3 <m> article\r\nFrom: a\r\n\r\n..dots\r\nbare lf\nin\rside\r\n.\r\n",
                     "220 4 <n>\r\n.\n", "423 no such article\r\n"});
  EXPECT_TRUE(session.nntp.Article(3));
  EXPECT_EQ(session.nntp.GetStatus(), "From: a\r\n\r\n..dots\r\nbare lf\r\nin\rside\r\n.\r\n");
  EXPECT_TRUE(session.nntp.Article(4));
  EXPECT_EQ(session.nntp.GetStatus(), ".\r\n");
  EXPECT_FALSE(session.nntp.Article(0));
  EXPECT_EQ(session.nntp.GetStatus(), "423 no such article");
  EXPECT_EQ(session.Requests(), "ARTICLE 3\r\nARTICLE 4\r\nARTICLE 0\r\nQUIT\r\n");
}

TEST(Article, CutOffKeepsTheWholeLinesThatArrived) {
  Connected session({"220 3 <m>\r\nline one\r\nline tw"}, Then::kClose);
  EXPECT_FALSE(session.nntp.Article(3));
  EXPECT_EQ(session.nntp.GetStatus(), "line one\r\n");
}

}  // namespace
