// The session: the prompt loop that the program runs over its standard input,
// and the start of a fresh session for the next one in the same process.
// (What typed lines show, end of input and over-long lines included, is the
// table of tests/e2e/test_prompt.py.)
#include "shell/session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/globals.h"
#include "shell/input_lines.h"
#include "shell/messages.h"
#include "tests/support/console_capture.h"
#include "tests/support/console_text.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string& kInvalid = kInvalidLine;

class Session : public ::testing::Test {
 protected:
  void TearDown() override { StartFreshSession(); }

  std::string Path(const char* name) const { return m_files.Path(name); }

  // Runs a session over |typed|; returns what the console showed.
  std::string Run(const std::string& typed, const char* startupScript = nullptr) {
    std::FILE* input = std::tmpfile();
    std::fwrite(typed.data(), 1, typed.size(), input);
    std::rewind(input);
    RunSession(input, startupScript);
    std::fclose(input);
    return m_console.New();
  }

  TempFolder m_files;
  ConsoleCapture m_console;
};

TEST_F(Session, TheStartupScriptRunsFirstAndItsExitMeansNoPrompt) {
  m_files.Write("s", "foo\nexit\nfoo\n");
  const std::string path = Path("s");
  EXPECT_EQ(Run("foo\n", path.c_str()),
            ">script " + path + "\nfoo\n" + kInvalid + "exit\nfoo\n" + kInvalid);
}

TEST_F(Session, TheLogGetsEachPromptWithItsLine) {
  Run("log " + Path("t.log") + "\nfoo\n\nexit\n");
  StartFreshSession();
  const std::string invalid = kInvalid.substr(0, kInvalid.size() - 1) + "\r\n";
  EXPECT_EQ(m_files.Read("t.log"), ">foo\r\n" + invalid + ">\r\n>exit\r\n");
}

TEST_F(Session, ALogonWithUserInfoIsRefusedAndTheLogNeverHoldsThePassword) {
  const struct {
    const char* typed;
    const char* logged;
  } cases[] = {
      {"logon nntp://alice:PW@127.0.0.1", "logon nntp://***@127.0.0.1"},
      {"logon  nntps://alice:P@W@127.0.0.1:563/", "logon  nntps://***@127.0.0.1:563/"},
      {"logon alice:PW@127.0.0.1", "logon ***@127.0.0.1"},
  };
  const std::string refused = std::string(messages::kUserInfoRefused) + "\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Run("log " + Path("t.log") + "\n" + c.typed + "\n"),
              ">" + LogStartedLine(Path("t.log")) + ">" + refused + ">");
    StartFreshSession();
    EXPECT_EQ(m_files.Read("t.log"), Dos(">" + std::string(c.logged) + "\n" + refused));
  }
}

TEST_F(Session, AFreshSessionEndsTheOldOneAndStartsAsTheProgramDoes) {
  ScriptedServer server({"200 ready\r\n", "211 1 1 1 g\r\n", "205 bye.\r\n"});
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
  EXPECT_EQ(Run("group g\nlog " + Path("t.log") + "\nexit\n"),
            ">211 1 1 1 g\ng>" + LogStartedLine(Path("t.log")) + "g>");
  StartFreshSession();
  // The old connection was quit; the log, the exit flag and the group are
  // those of a new program.
  EXPECT_EQ(server.Received(), "GROUP g\r\nQUIT\r\n");
  EXPECT_FALSE(g_log.IsOpen());
  EXPECT_EQ(g_nntp.GetStatus(), "");
  EXPECT_EQ(g_nntp.GetListTime(), 0);
  EXPECT_EQ(Run("foo\n"), ">" + kInvalid + ">");
}

TEST(FormatStartupCommand, WritesOnlyACommandThatFitsTheBuffer) {
  // "script " and a path of up to 504 bytes fill the 511 bytes of a line;
  // the bytes after the buffer, and the buffer of a refused path, stay as
  // they were.
  constexpr std::size_t kLine = 512;
  for (std::size_t length : {kLine - 9, kLine - 8, kLine - 7, kLine - 6, std::size_t{2000}}) {
    const std::string path(length, 'p');
    char buffer[kLine + 16];
    std::memset(buffer, '#', sizeof buffer);
    const bool fits = length + 7 < kLine;
    EXPECT_EQ(FormatStartupCommand(buffer, kLine, path), fits) << length;
    const std::string written(buffer, sizeof buffer);
    const std::string expected =
        fits ? "script " + path + '\0' + std::string(sizeof buffer - 8 - length, '#')
             : std::string(sizeof buffer, '#');
    EXPECT_EQ(written, expected) << length;
  }
}

}  // namespace
