// The title commands through the interpreter: the start number, the lines
// and their echo in the log, the break line, searchtitle's match; with the
// console captured and the Esc key held down at a chosen poll.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/connected_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/news_articles.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

class TitleListing : public ::testing::Test {
 protected:
  void TearDown() override { ExecuteCommand("quit"); }

  // Connects g_nntp to a server that plays |replies| after the greeting.
  ScriptedServer& Serve(std::vector<Reply> replies) {
    m_server = std::make_unique<ScriptedServer>(NewsServerScript(std::move(replies)));
    EXPECT_TRUE(g_nntp.Logon("127.0.0.1", m_server->Port()));
    return *m_server;
  }

  std::string Console() { return m_console.Text(); }

  // A listing that runs away is stopped, so that its test fails, not hangs.
  ScriptedEscape m_escape{true};
  ConsoleCapture m_console;
  std::unique_ptr<ScriptedServer> m_server;
};

TEST_F(TitleListing, EscapeAtTheSecondPollPrintsThatArticleThenBreak) {
  // Article 12 was asked for before the break; its replies are read and
  // dropped before the quit reads its own.
  ScriptedServer& server =
      Serve({"211 3 10 12 g\r\n", "223 10\r\n", HeadReply(10, "one"), "223 11\r\n",
             HeadReply(11, "two"), "223 12\r\n", HeadReply(12, "three")});
  ExecuteCommand("group g");
  TempFolder files;
  ASSERT_TRUE(g_log.Open(files.Path("t.log")));
  m_escape.PressAt(2);
  ExecuteCommand("titles");
  ExecuteCommand("quit");
  g_log.Close();
  EXPECT_EQ(Console(), "211 3 10 12 g\n10  one\n11  two\nbreak\n205 bye\n");
  EXPECT_EQ(m_escape.Polls(), 2);
  EXPECT_EQ(server.Received(),
            "GROUP g\r\nSTAT 10\r\nHEAD\r\nSTAT 11\r\nHEAD\r\nSTAT 12\r\nHEAD\r\nQUIT\r\n");
  // The break line is echoed to the log like every line of the listing.
  EXPECT_EQ(files.Read("t.log"), "10  one\r\n11  two\r\nbreak\r\n205 bye\r\n");
}

TEST_F(TitleListing, RefusedNumbersArePassedOverAndPolledToo) {
  // Each HEAD goes out before its STAT's reply is known; after a refused
  // STAT the HEAD's reply (a refusal, or the header of the article selected
  // before) is read and shown nowhere.
  ScriptedServer& server = Serve({"211 3 1 4 g\r\n", "423 no\r\n", "420 no current article\r\n",
                                  "223 2\r\n", HeadReply(2, "two"), "423 gone\r\n",
                                  HeadReply(2, "two again"), "223 4\r\n", HeadReply(4, "four")});
  ExecuteCommand("group g");
  ExecuteCommand("titles");
  ExecuteCommand("quit");
  EXPECT_EQ(Console(), "211 3 1 4 g\n2  two\n4  four\n205 bye\n");
  EXPECT_EQ(m_escape.Polls(), 4);
  EXPECT_EQ(server.Received(),
            "GROUP g\r\nSTAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\nSTAT 3\r\nHEAD\r\nSTAT "
            "4\r\nHEAD\r\nQUIT\r\n");
}

TEST_F(TitleListing, StartNumberRules) {
  const struct {
    const char* command;
    int stats;
    const char* requests;
  } cases[] = {
      {"titles 2", 1, "STAT 2\r\nHEAD\r\n"},
      {"titles -5", 2, "STAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\n"},
      {"titles 3", 0, ""},
      {"titles abc", 2, "STAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<Reply> replies{"211 2 1 2 g\r\n"};
    for (int i = 0; i < c.stats; ++i) {
      replies.push_back("423 no\r\n");
      replies.push_back("420 no current article\r\n");
    }
    ScriptedServer& server = Serve(replies);
    ExecuteCommand("group g");
    ExecuteCommand(c.command);
    ExecuteCommand("quit");
    EXPECT_EQ(server.Received(), std::string("GROUP g\r\n") + c.requests + "QUIT\r\n") << c.command;
  }
}

TEST_F(TitleListing, WithoutAGroupOneNumberIsTried) {
  ScriptedServer& server = Serve({"412 no group selected\r\n", "412 no group selected\r\n"});
  ExecuteCommand("titles");
  ExecuteCommand("quit");
  EXPECT_EQ(server.Received(), "STAT -1\r\nHEAD\r\nQUIT\r\n");
  EXPECT_EQ(Console(), "205 bye\n");
}

TEST_F(TitleListing, EndsAtTheLargestArticleNumber) {
  ScriptedServer& server = Serve({"211 2 2147483646 2147483647 g\r\n", "223 a\r\n",
                                  HeadReply(1, "a"), "223 b\r\n", HeadReply(2, "b")});
  ExecuteCommand("group g");
  ExecuteCommand("titles");
  ExecuteCommand("quit");
  EXPECT_EQ(m_escape.Polls(), 2);
  EXPECT_EQ(Console(), "211 2 2147483646 2147483647 g\n2147483646  a\n2147483647  b\n205 bye\n");
  EXPECT_EQ(server.Received(),
            "GROUP g\r\nSTAT 2147483646\r\nHEAD\r\nSTAT 2147483647\r\nHEAD\r\nQUIT\r\n");
}

TEST_F(TitleListing, SearchTitleMatchesBytesCaseSensitively) {
  ScriptedServer& server =
      Serve({"211 3 1 3 g\r\n", "223 1\r\n", HeadReply(1, "Re: weekly meeting"), "223 2\r\n",
             HeadReply(2, "re-run"), "223 3\r\n", HeadReply(3, "meeting weekly")});
  ExecuteCommand("group g");
  ExecuteCommand("searchtitle weekly meeting");
  ExecuteCommand("quit");
  EXPECT_EQ(Console(), "211 3 1 3 g\n1  Re: weekly meeting\n205 bye\n");
  EXPECT_EQ(m_escape.Polls(), 3);
  EXPECT_EQ(server.Received(),
            "GROUP g\r\nSTAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\nSTAT 3\r\nHEAD\r\nQUIT\r\n");
}

}  // namespace
