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
#include "shell/reading_view.h"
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

namespace {

// The listings in the reading view, against servers of each set of
// capabilities: whatever request the server takes, the same lines. The
// group holds articles 1 to 5 but 3; article 2's subject is folded and
// encoded, 4 has none, 5 has a TAB in it (a space over HDR and OVER, as the
// server sends it).
class TitlesInTheView : public ::testing::Test {
 protected:
  void SetUp() override {
    DecideReadingView(ViewChoice::kOn);
    g_nntp.UseExtensions(true, false);
    ASSERT_TRUE(g_log.Open(m_files.Path("t.log")));
  }
  void TearDown() override {
    ExecuteCommand("quit");
    g_log.Close();
    g_nntp.UseExtensions(false, false);
    DecideReadingView(ViewChoice::kOff);
  }

  ScriptedServer& Serve(std::vector<Reply> replies) {
    m_server = std::make_unique<ScriptedServer>(NewsServerScript(std::move(replies)));
    EXPECT_TRUE(g_nntp.Logon("127.0.0.1", m_server->Port()));
    return *m_server;
  }

  // What the view showed since the last call, as the log has it: in UTF-8
  // whatever the locale's character set, which the console gets. Its line
  // ends are CR LF; here they are LF.
  std::string NewOutput() {
    const std::string text = m_files.Read("t.log");
    std::string fresh;
    for (char c : text.substr(m_seen)) {
      if (c != '\r') fresh += c;
    }
    m_seen = text.size();
    return fresh;
  }

  ScriptedEscape m_escape{true};
  ConsoleCapture m_console;
  TempFolder m_files;
  std::size_t m_seen = 0;
  std::unique_ptr<ScriptedServer> m_server;
};

const char kGroupReply[] = "211 4 1 5 g\r\n";
const std::string kCapsHdr = "101 caps\r\nVERSION 2\r\nREADER\r\nHDR\r\nOVER\r\n.\r\n";
const std::string kCapsOver = "101 caps\r\nVERSION 2\r\nREADER\r\nOVER\r\n.\r\n";
const std::string kCapsPlain = "101 caps\r\nVERSION 2\r\nREADER\r\n.\r\n";
const std::string kEncoded = "=?UTF-8?B?5paH5a2X?=";
const std::string kHdrReply =
    "225 hdr\r\n1 plain\r\n2 " + kEncoded + " part\r\n4\r\n5 a b\r\n.\r\n";
const std::string kOverReply = "224 over\r\n1\tplain\ta\td\t<1@x>\t\t9\t1\r\n2\t" + kEncoded +
                               " part\ta\td\t<2@x>\t\t9\t1\r\n4\t\ta\td\t<4@x>\t\t9\t1\r\n"
                               "5\ta b\ta\td\t<5@x>\t\t9\t1\r\n.\r\n";
const std::string kXhdrReply =
    "221 xhdr\r\n1 plain\r\n2 " + kEncoded + " part\r\n4 (none)\r\n5 a b\r\n.\r\n";
// What the view shows for the group, after the GROUP reply.
const std::string kShown = "211 4 1 5 g\n1  plain\n2  \xE6\x96\x87\xE5\xAD\x97 part\n4 \n5  a b\n";

std::vector<Reply> HeadExchange() {
  return {StatReply(1),
          HeadReply(1, "plain"),
          StatReply(2),
          HeadReply(2, kEncoded + "\r\n\tpart"),
          "423 no such article\r\n",
          "420 no current article\r\n",
          StatReply(4),
          "221 4 <4@x> head\r\nFrom: a\r\n.\r\n",
          StatReply(5),
          HeadReply(5, "a\tb")};
}

std::vector<Reply> Joined(std::vector<Reply> front, const std::vector<Reply>& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

TEST_F(TitlesInTheView, EveryCapabilitySetShowsTheSameLinesWithItsOwnRequests) {
  const std::string headRequests =
      "STAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\nSTAT 3\r\nHEAD\r\nSTAT 4\r\nHEAD\r\nSTAT 5\r\nHEAD\r\n";
  const struct {
    const char* server;
    std::vector<Reply> replies;
    std::string requests;
  } cases[] = {
      {"HDR", {kCapsHdr, kGroupReply, kHdrReply}, "HDR Subject 1-5\r\n"},
      {"OVER only", {kCapsOver, kGroupReply, kOverReply}, "OVER 1-5\r\n"},
      {"XHDR only", {kCapsPlain, kGroupReply, kXhdrReply}, "XHDR Subject 1-5\r\n"},
      {"no CAPABILITIES, XOVER",
       {"500 what?\r\n", kGroupReply, "500 what?\r\n", kOverReply},
       "XHDR Subject 1-5\r\nXOVER 1-5\r\n"},
      {"none",
       Joined({"500 what?\r\n", kGroupReply, "500 what?\r\n", "500 what?\r\n"}, HeadExchange()),
       "XHDR Subject 1-5\r\nXOVER 1-5\r\n" + headRequests},
      {"HDR offered, then refused",
       {kCapsHdr, kGroupReply, "503 not now\r\n", kOverReply},
       "HDR Subject 1-5\r\nOVER 1-5\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedServer& server = Serve(c.replies);
    NewOutput();
    m_escape.PressAt(0);
    ExecuteCommand("group g");
    ExecuteCommand("titles");
    EXPECT_EQ(NewOutput(), kShown) << c.server;
    ExecuteCommand("quit");
    EXPECT_EQ(server.Received(), "CAPABILITIES\r\nGROUP g\r\n" + c.requests + "QUIT\r\n")
        << c.server;
  }
}

TEST_F(TitlesInTheView, ARefusedFormIsNotAskedForAgainAndSearchTitleUsesTheFastPath) {
  ScriptedServer& server = Serve({kCapsHdr, kGroupReply, "500 no\r\n", kOverReply, kOverReply});
  ExecuteCommand("group g");
  ExecuteCommand("titles");
  NewOutput();
  // The keyword typed as code page 932.
  ExecuteCommand("searchtitle \x95\xB6");
  EXPECT_EQ(NewOutput(), "2  \xE6\x96\x87\xE5\xAD\x97 part\n");
  ExecuteCommand("quit");
  EXPECT_EQ(server.Received(),
            "CAPABILITIES\r\nGROUP g\r\nHDR Subject 1-5\r\nOVER 1-5\r\nOVER 1-5\r\nQUIT\r\n");
}

TEST_F(TitlesInTheView, ABrokenLineEndsTheListingWithAMessageAndTheNextCommandReadsItsOwnReply) {
  ScriptedServer& server =
      Serve({kCapsHdr, kGroupReply, "225 hdr\r\n1 plain\r\n1 again\r\n2 never\r\n.\r\n",
             "211 1 7 7 h\r\n"});
  ExecuteCommand("group g");
  NewOutput();
  ExecuteCommand("titles");
  ExecuteCommand("group h");
  // The message as the view shows it.
  EXPECT_EQ(NewOutput(),
            "1  plain\nサーバーの件名一覧の応答に読めない行があったため、一覧を打ち切りました\n"
            "211 1 7 7 h\n");
  ExecuteCommand("quit");
  EXPECT_EQ(server.Received(), "CAPABILITIES\r\nGROUP g\r\nHDR Subject 1-5\r\nGROUP h\r\nQUIT\r\n");
}

TEST_F(TitlesInTheView, OverStatAndHeadTheFieldIsFoundAsHdrFindsIt) {
  // Its name in any case, the first of two: as HDR gives it from INN.
  const std::string head = "221 1 <1@x> head\r\nsubject: lower\r\nSubject: second\r\n.\r\n";
  ScriptedServer& server = Serve(
      {"500 what?\r\n", "211 1 1 1 g\r\n", "500 what?\r\n", "500 what?\r\n", StatReply(1), head});
  ExecuteCommand("group g");
  NewOutput();
  ExecuteCommand("titles");
  EXPECT_EQ(NewOutput(), "1  lower\n");
  ExecuteCommand("quit");
  EXPECT_EQ(server.Received(),
            "CAPABILITIES\r\nGROUP g\r\nXHDR Subject 1-1\r\nXOVER 1-1\r\nSTAT 1\r\nHEAD\r\n"
            "QUIT\r\n");
}

}  // namespace
