// article through the interpreter, where bytes are shown as received: the
// console gets the stored article with its CR LF line ends, the log the
// same text with every CR left out and each line end stored once as CR LF;
// a refusal is the status line. In the reading view the article is its
// rendering, which the log holds as UTF-8 (what the console shows depends
// on its character set: tests/e2e/test_reading_view.py).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/reading_view.h"
#include "tests/support/connected_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/console_text.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

class ArticleCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nntp.Reset();
    ASSERT_TRUE(g_log.Open(m_files.Path("t.log")));
  }
  void TearDown() override {
    g_log.Close();
    g_nntp.Reset();
  }

  // Connects g_nntp to a server that plays |replies| after the greeting and
  // then closes, and that refuses the reconnection.
  void Serve(std::vector<Reply> replies) {
    m_server = std::make_unique<ScriptedServer>(
        RefusingReconnection(NewsServerScript(std::move(replies), Then::kClose)));
    EXPECT_TRUE(g_nntp.Logon("127.0.0.1", m_server->Port()));
  }
  std::string Log() {
    g_log.Close();
    return m_files.Read("t.log");
  }
  std::string Requests() {
    g_nntp.Quit();
    return m_server->Received();
  }

  ConsoleCapture m_console;
  TempFolder m_files;
  std::unique_ptr<ScriptedServer> m_server;
};

TEST_F(ArticleCommand, TheConsoleGetsTheLineEndsAsStoredAndTheLogEachOnce) {
  Serve({"220 1 <a> article\r\nFrom: a\r\n\r\n..dots\r\nbare lf\nCR\rinside\r\n.\r\n",
         "220 2 <b>\r\n.\r\n"});
  ExecuteCommand("article 1");
  ExecuteCommand("article 2");
  EXPECT_EQ(m_console.Text(),
            "From: a\r\n\r\n..dots\r\nbare lf\r\nCR\rinside\r\n.\r\n\n"
            ".\r\n\n");
  EXPECT_EQ(Log(),
            "From: a\r\n\r\n..dots\r\nbare lf\r\nCRinside\r\n.\r\n\r\n"
            ".\r\n\r\n");
  EXPECT_EQ(Requests(), "ARTICLE 1\r\nARTICLE 2\r\n");
}

TEST_F(ArticleCommand, ARefusalIsItsStatusLineAndANumberWithoutDigitsIsZero) {
  Serve({"423 no such article\r\n"});
  ExecuteCommand("article abc");
  EXPECT_EQ(m_console.Text(), "423 no such article\n");
  EXPECT_EQ(Log(), "423 no such article\r\n");
  EXPECT_EQ(Requests(), "ARTICLE 0\r\n");
}

// Where the connection does not come back, the cut article is shown as it
// came, after the lines that say so.
TEST_F(ArticleCommand, ACutArticleShowsTheWholeLinesThatArrived) {
  Serve({"220 3 <m>\r\nline one\r\nline tw"});
  ExecuteCommand("article 3");
  EXPECT_EQ(m_console.Text(), LostLines() + "line one\r\n\n");
  EXPECT_EQ(Log(), Dos(LostLines()) + "line one\r\n\r\n");
}

TEST_F(ArticleCommand, WithoutAConnectionThePreviousStatusIsShown) {
  RefusingPort refusing;
  EXPECT_FALSE(g_nntp.Logon("127.0.0.1", refusing.Number()));
  ExecuteCommand("article 1");
  EXPECT_EQ(m_console.Text(), "Connect Error!\n");
  EXPECT_EQ(Log(), "Connect Error!\r\n");
}

// Our lines as the view's log holds them: UTF-8, each line end CR LF.
const std::string kLostInTheLog =
    "\xE3\x82\xB5\xE3\x83\xBC\xE3\x83\x90\xE3\x83\xBC\xE3\x81\xA8\xE3\x81\xAE\xE6\x8E\xA5"
    "\xE7\xB6\x9A\xE3\x81\x8C\xE5\x88\x87\xE3\x82\x8C\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\r\n"
    "\xE5\x86\x8D\xE6\x8E\xA5\xE7\xB6\x9A\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B"
    "\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82logon\xE3\x81\xA7\xE6\x8E"
    "\xA5\xE7\xB6\x9A\xE3\x81\x97\xE7\x9B\xB4\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3\x81"
    "\xA0\xE3\x81\x95\xE3\x81\x84: Logon Error!\r\n";
const std::string kCutInTheLog =
    "\xEF\xBC\x88\xE6\x8E\xA5\xE7\xB6\x9A\xE3\x81\x8C\xE5\x88\x87\xE3\x82\x8C\xE3\x81\x9F"
    "\xE3\x81\x9F\xE3\x82\x81\xE3\x80\x81\xE3\x81\x93\xE3\x81\x93\xE3\x81\xA7\xE9\x80\x94"
    "\xE5\x88\x87\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99\xEF\xBC\x89\r\n";

class ArticleInTheView : public ArticleCommand {
 protected:
  void SetUp() override {
    ArticleCommand::SetUp();
    DecideReadingView(ViewChoice::kOn);
  }
  void TearDown() override {
    DecideReadingView(ViewChoice::kOff);
    ArticleCommand::TearDown();
  }
};

TEST_F(ArticleInTheView, AnArticleIsItsRenderingAndAnEmptyOneIsOneEmptyLine) {
  Serve({"220 1 <a>\r\nFrom: a\r\n\r\n..dot\r\nCR\rin\r\n.\r\n", "220 2 <b>\r\n.\r\n"});
  ExecuteCommand("article 1");
  ExecuteCommand("article 2");
  EXPECT_EQ(Log(), "From: a\r\n\r\n.dot\r\nCR^Min\r\n\r\n");
}

TEST_F(ArticleInTheView, ARefusalIsOneLineAndACutArticleIsRenderedAsFarAsItCame) {
  Serve({"423 no such article\r\n", "220 3 <m>\r\n..x\r\nline tw"});
  ExecuteCommand("article 1");
  ExecuteCommand("article 3");
  EXPECT_EQ(Log(), "423 no such article\r\n" + kLostInTheLog + ".x\r\n" + kCutInTheLog);
}

// A server that closes before the "." line: what came is rendered, its
// header decoded, as a whole article would be, and our line says that it
// was cut off there.
TEST_F(ArticleInTheView, ACutArticleIsRenderedAsFarAsItCameItsSubjectDecoded) {
  const struct {
    const char* what;
    const char* reply;
    const char* shown;
  } cases[] = {
      {"in the body", "220 3 <m>\r\nSubject: =?UTF-8?B?5paH5a2X?=\r\n\r\n..x\r\nline tw",
       "Subject: \xE6\x96\x87\xE5\xAD\x97\n\n.x\n"},
      {"after the empty line", "220 3 <m>\r\nSubject: =?UTF-8?Q?=E6=96=87?= a\r\n\r\n",
       "Subject: \xE6\x96\x87 a\n\n"},
      {"in the header", "220 3 <m>\r\nSubject: =?UTF-8?B?5paH5a2X?=\r\nFrom: x\r\nOrg",
       "Subject: \xE6\x96\x87\xE5\xAD\x97\nFrom: x\n"},
      {"in the first line", "220 3 <m>\r\nSubj", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(g_log.Open(m_files.Path("t.log")));
    Serve({c.reply});
    ExecuteCommand("article 3");
    // The log holds the view's lines in UTF-8, whatever the terminal's
    // character set (the console's bytes are the locale's).
    std::string logged = c.shown;
    for (std::size_t lf = 0; (lf = logged.find('\n', lf)) != std::string::npos; lf += 2)
      logged.insert(lf, 1, '\r');
    EXPECT_EQ(Log(), kLostInTheLog + logged + kCutInTheLog);
    EXPECT_EQ(Requests(), "ARTICLE 3\r\n");
  }
}

}  // namespace
