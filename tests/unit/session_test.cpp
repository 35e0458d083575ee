// The session: the prompt loop that the program runs over its standard input,
// and the start of a fresh session for the next one in the same process.
#include "shell/session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/globals.h"
#include "shell/line_reader.h"
#include "shell/messages.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_server.h"

namespace {

const std::string kInvalid = std::string(messages::kInvalidCommand) + "\n";

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/tessavar-session-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
  }
  void TearDown() override {
    StartFreshSession();
    for (const char* name : {"/s", "/t.log"}) std::remove((m_folder + name).c_str());
    std::remove(m_folder.c_str());
  }

  std::string Path(const char* name) const { return m_folder + "/" + name; }

  static std::string ReadAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
    return text;
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  // Runs a session over |typed|; returns what the console showed.
  std::string Run(const std::string& typed, const char* startupScript = nullptr) {
    std::FILE* input = std::tmpfile();
    std::fwrite(typed.data(), 1, typed.size(), input);
    std::rewind(input);
    RunSession(input, startupScript);
    std::fclose(input);
    return m_console.New();
  }

  ConsoleCapture m_console;
  std::string m_folder;
};

TEST_F(Session, PromptsUntilExitOrTheEndOfTheInput) {
  const struct {
    std::string typed;
    std::string console;
  } cases[] = {
      {"", ">"},
      {"foo\n\nexit\nfoo\n", ">" + kInvalid + ">>"},
      {"foo", ">" + kInvalid},
      {"foo\n\x1a"
       "foo\n",
       ">" + kInvalid + ">"},
      // The rest of an over-long line is dropped, not run as a line of its own.
      {std::string(kMaxLineBytes, 'x') + "exit\nfoo\n", ">" + kInvalid + ">" + kInvalid + ">"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.typed), c.console) << c.typed;
    StartFreshSession();
  }
}

TEST_F(Session, TheStartupScriptRunsFirstAndItsExitMeansNoPrompt) {
  WriteFile(Path("s"), "foo\nexit\nfoo\n");
  const std::string path = Path("s");
  EXPECT_EQ(Run("foo\n", path.c_str()),
            ">script " + path + "\nfoo\n" + kInvalid + "exit\nfoo\n" + kInvalid);
}

TEST_F(Session, TheLogGetsEachPromptWithItsLine) {
  Run("log " + Path("t.log") + "\nfoo\n\nexit\n");
  StartFreshSession();
  std::FILE* log = std::fopen(Path("t.log").c_str(), "rb");
  ASSERT_NE(log, nullptr);
  const std::string invalid = kInvalid.substr(0, kInvalid.size() - 1) + "\r\n";
  EXPECT_EQ(ReadAll(log), ">foo\r\n" + invalid + ">\r\n>exit\r\n");
  std::fclose(log);
}

TEST_F(Session, AFreshSessionEndsTheOldOneAndStartsAsTheProgramDoes) {
  ScriptedServer server({"200 ready\r\n", "211 1 1 1 g\r\n", "205 bye.\r\n"});
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
  EXPECT_EQ(Run("group g\nlog " + Path("t.log") + "\nexit\n"),
            ">211 1 1 1 g\ng>" + std::string(messages::kLogFilePrefix) + Path("t.log") +
                messages::kLogStartedSuffix + "\ng>");
  StartFreshSession();
  // The old connection was quit; the log, the exit flag and the group are
  // those of a new program.
  EXPECT_EQ(server.Received(), "GROUP g\r\nQUIT\r\n");
  EXPECT_FALSE(g_log.IsOpen());
  EXPECT_EQ(g_nntp.GetStatus(), "");
  EXPECT_EQ(g_nntp.GetListTime(), 0);
  EXPECT_EQ(Run("foo\n"), ">" + kInvalid + ">");
}

}  // namespace
