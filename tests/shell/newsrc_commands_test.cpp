// The read-mark commands through the interpreter, against a scripted
// server: what goes on the wire, what the console shows, and the newsrc
// file after each command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/messages.h"
#include "shell/reading_view.h"
#include "tests/support/connected_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/news_articles.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

std::string ArticleReply(int n, const std::string& id = "") {
  const std::string number = std::to_string(n);
  return "220 " + number + " " + (id.empty() ? "<" + number + "@x>" : id) + "\r\nSubject: s" +
         number + "\r\n\r\nbody\r\n.\r\n";
}
std::string Shown(int n) { return "Subject: s" + std::to_string(n) + "\r\n\r\nbody\r\n.\r\n\n"; }

class NewsrcCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("NEWSRC", m_files.Path("newsrc").c_str(), 1);
    setenv("NETRC", m_files.Path("netrc").c_str(), 1);
  }
  void TearDown() override {
    ExecuteCommand("quit");
    DecideReadingView(ViewChoice::kOff);
    unsetenv("NETRC");
    setenv("NEWSRC", m_savedNewsrc.c_str(), 1);
  }

  // Logs on to a server that plays |replies| after the greeting, and
  // selects fj.test with articles |first| to |last|.
  void Serve(std::vector<Reply> replies, int first = 1, int last = 6) {
    replies.insert(replies.begin(),
                   "211 9 " + std::to_string(first) + " " + std::to_string(last) + " fj.test\r\n");
    m_server = std::make_unique<ScriptedServer>(NewsServerScript(std::move(replies)));
    ExecuteCommand("logon news://127.0.0.1:" + std::to_string(m_server->Port()));
    ExecuteCommand("group fj.test");
    m_console.New();
  }
  // The requests after the logon's and the group's, once the client quit.
  std::string Requests() {
    ExecuteCommand("quit");
    const std::string received = m_server->Received();
    const std::string group = "GROUP fj.test\r\n";
    return received.substr(received.find(group) + group.size());
  }
  std::string File() { return m_files.Read("newsrc"); }

  std::string m_savedNewsrc = std::getenv("NEWSRC");
  TempFolder m_files;
  ConsoleCapture m_console;
  std::unique_ptr<ScriptedServer> m_server;
};

TEST_F(NewsrcCommands, ArticleAndNextMarkWhatTheyShowAndNextPassesOverReadAndMissingOnes) {
  m_files.Write("newsrc", "options -n\nfj.test: 1-2,4\nfj.other: 1-9\n");
  Serve({ArticleReply(3), "423 no such article\r\n", ArticleReply(6), ArticleReply(2)});
  ExecuteCommand("next");
  EXPECT_EQ(m_console.New(), Shown(3));
  EXPECT_EQ(File(), "options -n\nfj.test: 1-4\nfj.other: 1-9\n");
  ExecuteCommand("next");  // 4 is read, 5 is gone
  EXPECT_EQ(m_console.New(), Shown(6));
  EXPECT_EQ(File(), "options -n\nfj.test: 1-4,6\nfj.other: 1-9\n");
  ExecuteCommand("next");
  EXPECT_EQ(m_console.New(), std::string(messages::kNoUnreadArticle) + "\n");
  ExecuteCommand("article 2");  // read already: the file stays
  EXPECT_EQ(m_console.New(), Shown(2));
  EXPECT_EQ(Requests(), "ARTICLE 3\r\nARTICLE 5\r\nARTICLE 6\r\nARTICLE 2\r\nQUIT\r\n");
  EXPECT_EQ(File(), "options -n\nfj.test: 1-4,6\nfj.other: 1-9\n");
}

TEST_F(NewsrcCommands, NextGoesOnAfterTheArticleShownLast) {
  // Article 2 is answered too: a request left without a reply would lose
  // the connection and go again on a new one.
  Serve({ArticleReply(4), ArticleReply(5), ArticleReply(1), ArticleReply(2)});
  ExecuteCommand("article 4");
  ExecuteCommand("next");
  ExecuteCommand("article 1");
  EXPECT_EQ(m_console.New(), Shown(4) + Shown(5) + Shown(1));
  EXPECT_EQ(File(), "fj.test! 1,4-5\n");
  ExecuteCommand("next");  // after 1, the first unread is 2
  EXPECT_EQ(Requests(), "ARTICLE 4\r\nARTICLE 5\r\nARTICLE 1\r\nARTICLE 2\r\nQUIT\r\n");
}

TEST_F(NewsrcCommands, ArticleByMessageIdMarksTheNumberTheReplyGives) {
  Serve({ArticleReply(5, "<a@b>"), ArticleReply(0, "<c@d>"), "430 no such article\r\n",
         "423 no such article\r\n"});
  ExecuteCommand("article <a@b>");
  ExecuteCommand("article <c@d>");
  ExecuteCommand("article <gone@x>");
  ExecuteCommand("article <a b>");  // no Message-ID: a number, 0
  EXPECT_EQ(m_console.New(), Shown(5) + "Subject: s0\r\n\r\nbody\r\n.\r\n\n" +
                                 "430 no such article\n423 no such article\n");
  EXPECT_EQ(Requests(),
            "ARTICLE <a@b>\r\nARTICLE <c@d>\r\nARTICLE <gone@x>\r\nARTICLE 0\r\nQUIT\r\n");
  EXPECT_EQ(File(), "fj.test! 5\n");
}

TEST_F(NewsrcCommands, CatchupSubscribeAndUnsubscribeChangeOnlyTheirLines) {
  m_files.Write("newsrc", "a.b: 1-3\r\nfj.test! 2\nc.d! 7\n");
  Serve({}, 3, 40);
  ExecuteCommand("catchup");
  EXPECT_EQ(File(), "a.b: 1-3\r\nfj.test! 1-40\nc.d! 7\n");
  ExecuteCommand("subscribe c.d");
  ExecuteCommand("unsubscribe a.b");
  ExecuteCommand("subscribe new.group");
  EXPECT_EQ(File(), "a.b! 1-3\r\nfj.test! 1-40\nc.d: 7\nnew.group:\n");
  EXPECT_EQ(m_console.New(), std::string(messages::kSubscribed) + "c.d\n" +
                                 messages::kUnsubscribed + "a.b\n" + messages::kSubscribed +
                                 "new.group\n");
  EXPECT_EQ(Requests(), "QUIT\r\n");
}

TEST_F(NewsrcCommands, GroupsCountsTheUnreadOfEachSubscribedGroupAndSelectsTheCurrentAgain) {
  m_files.Write("newsrc", "g.one: 1-10\ng.off! 1\ng.two: 5,8-9\ng.gone:\nfj.test: 1-3\n");
  Serve({"211 20 1 20 g.one\r\n", "211 6 4 9 g.two\r\n", "411 no such group\r\n",
         "211 0 10 9 fj.test\r\n", "211 9 1 6 fj.test\r\n"});
  ExecuteCommand("groups");
  EXPECT_EQ(m_console.New(), "g.one 10\ng.two 3\ng.gone 411 no such group\nfj.test 0\n");
  EXPECT_EQ(Requests(),
            "GROUP g.one\r\nGROUP g.two\r\nGROUP g.gone\r\nGROUP fj.test\r\nGROUP fj.test\r\n"
            "QUIT\r\n");
}

TEST_F(NewsrcCommands, NewListsTheUnreadRunsOnlyAndTheReadingViewMarksReadTitles) {
  m_files.Write("newsrc", "fj.test: 2-3,5\n");
  Serve({StatReply(1), HeadReply(1, "one"), StatReply(4), HeadReply(4, "four"), StatReply(6),
         HeadReply(6, "six"), "500 what?\r\n", "500 what?\r\n", StatReply(5), HeadReply(5, "five"),
         StatReply(6), HeadReply(6, "six")});
  ExecuteCommand("new");
  EXPECT_EQ(m_console.New(), "1  one\n4  four\n6  six\n");
  DecideReadingView(ViewChoice::kOn);
  ExecuteCommand("titles 5");
  EXPECT_EQ(m_console.New(), "* 5  five\n6  six\n");
  EXPECT_EQ(Requests(),
            "STAT 1\r\nHEAD\r\nSTAT 4\r\nHEAD\r\nSTAT 6\r\nHEAD\r\n"
            // In the view the listing asks for the subjects of the range
            // first; this server knows neither form.
            "XHDR Subject 5-6\r\nXOVER 5-6\r\nSTAT 5\r\nHEAD\r\nSTAT 6\r\nHEAD\r\nQUIT\r\n");
  EXPECT_EQ(File(), "fj.test: 2-3,5\n");  // subjects shown mark nothing
}

std::string Overview(int n, const std::string& subject, const std::string& references) {
  const std::string number = std::to_string(n);
  return number + "\t" + subject + "\ta\td\t<" + number + "@x>\t" + references + "\t10\t1\r\n";
}

TEST_F(NewsrcCommands, ThreadShowsTheTreeFromItsRootIndentedByDepth) {
  m_files.Write("newsrc", "fj.test: 2\n");
  const std::string overview = "224 overview\r\n" + Overview(1, "root", "") +
                               Overview(2, "Re: root", "<1@x>") + Overview(3, "other", "") +
                               Overview(4, "Re: Re: root", "<1@x> <2@x>") +
                               Overview(6, "Re: lost", "<1@x> <5@x>") + ".\r\n";
  Serve({overview, overview, overview});
  ExecuteCommand("thread 4");
  EXPECT_EQ(m_console.New(), "1 root\n2   Re: root\n4     Re: Re: root\n6   Re: lost\n");
  ExecuteCommand("thread 5");
  EXPECT_EQ(m_console.New(), std::string(messages::kThreadNotFound) + "\n");
  // The reading view marks the article read.
  DecideReadingView(ViewChoice::kOn);
  ExecuteCommand("thread 6");
  EXPECT_EQ(m_console.New(), "1 root\n* 2   Re: root\n4     Re: Re: root\n6   Re: lost\n");
  EXPECT_EQ(Requests(), "OVER 1-6\r\nOVER 1-6\r\nOVER 1-6\r\nQUIT\r\n");
}

TEST_F(NewsrcCommands, WithoutAGroupOrAFileTheCommandsSaySoAndSendNothing) {
  // Before any logon: no file is in use.
  for (const char* command : {"subscribe fj.test", "unsubscribe fj.test", "groups"}) {
    ExecuteCommand(command);
    EXPECT_EQ(m_console.New(), std::string(messages::kNoNewsrc) + "\n") << command;
  }
  m_server = std::make_unique<ScriptedServer>(NewsServerScript({}));
  ExecuteCommand("logon news://127.0.0.1:" + std::to_string(m_server->Port()));
  m_console.New();
  for (const char* command : {"next", "catchup", "thread 1"}) {
    ExecuteCommand(command);
    EXPECT_EQ(m_console.New(), std::string(messages::kHintNoGroup) + "\n") << command;
  }
  ExecuteCommand("groups");  // nothing subscribed: nothing to ask
  EXPECT_EQ(m_console.New(), "");
  ExecuteCommand("quit");
  EXPECT_EQ(m_server->Received(), "QUIT\r\n");
  EXPECT_EQ(File(), "(none)");
}

TEST_F(NewsrcCommands, ThreadLinesAreSetInNoFurtherThanTheIndentBound) {
  // A chain two levels deeper than the bound.
  const int deepest = static_cast<int>(kMaxThreadIndent) + 1;
  std::string overview = "224 overview\r\n";
  std::string references;
  for (int n = 1; n <= deepest + 1; ++n) {
    overview += Overview(n, "s", references);
    references += (n > 1 ? " <" : "<") + std::to_string(n) + "@x>";
  }
  Serve({overview + ".\r\n"}, 1, deepest + 1);
  ExecuteCommand("thread 1");
  const std::string shown = m_console.New();
  auto lineOf = [&shown](int n) {
    const std::string start = "\n" + std::to_string(n) + " ";
    const std::size_t at = ("\n" + shown).find(start);
    return at == std::string::npos ? std::string() : shown.substr(at, shown.find('\n', at) - at);
  };
  const std::size_t bound = kMaxThreadIndent;
  EXPECT_EQ(lineOf(static_cast<int>(bound)),
            std::to_string(bound) + " " + std::string(2 * (bound - 1), ' ') + "s");
  EXPECT_EQ(lineOf(static_cast<int>(bound) + 1),
            std::to_string(bound + 1) + " " + std::string(2 * bound, ' ') + "s");
  EXPECT_EQ(lineOf(static_cast<int>(bound) + 2),
            std::to_string(bound + 2) + " " + std::string(2 * bound, ' ') + "s");
}

}  // namespace
