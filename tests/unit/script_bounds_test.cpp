// Scripts that would run for ever: one that runs the transcript log it is
// writing, and one that runs itself twice at every level. Both end, and the
// next command runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/messages.h"
#include "shell/script.h"
#include "tests/support/console_capture.h"

namespace {

class ScriptBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/tessavar-script-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
  }
  void TearDown() override {
    g_log.Close();
    std::remove(Path("s").c_str());
    std::remove(Path("t.log").c_str());
    std::remove(m_folder.c_str());
  }

  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  void Write(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  // How often |line| followed by LF appears on the console.
  std::size_t CountLines(const std::string& line) {
    const std::string text = m_console.Text();
    std::size_t count = 0;
    const std::string wanted = line + "\n";
    for (std::size_t at = 0; (at = text.find(wanted, at)) != std::string::npos;
         at += wanted.size()) {
      if (at == 0 || text[at - 1] == '\n') ++count;
    }
    return count;
  }

  std::string m_folder;
  ConsoleCapture m_console;
};

TEST_F(ScriptBounds, TheOpenLogIsNoScript) {
  ExecuteCommand("log " + Path("t.log"));
  // The log now holds one line, the invalid-command message.
  ExecuteCommand("foo");
  // By its name, and by another name for the same file.
  ExecuteCommand("script " + Path("t.log"));
  ExecuteCommand("script " + m_folder + "/./t.log");
  EXPECT_EQ(CountLines(messages::kInvalidCommand), 1u);
  ExecuteCommand("help");
  EXPECT_EQ(CountLines(messages::kHelpLines[12]), 1u);
}

TEST_F(ScriptBounds, AScriptRunsItsFileAsItWasWhenItStarted) {
  // The script makes itself the log: its own lines, echoed to the file it
  // reads, and the help text would otherwise run after them.
  const std::string path = Path("s");
  Write("s", "log " + path + "\nhelp\nfoo\n");
  ExecuteCommand("script " + path);
  g_log.Close();
  EXPECT_EQ(CountLines("foo"), 1u);
  EXPECT_EQ(CountLines(messages::kHelpLines[12]), 1u);
}

TEST_F(ScriptBounds, AScriptThatRunsItselfTwiceEndsAfterTheNestedLineBudget) {
  const std::string line = "script " + Path("s");
  Write("s", line + "\n" + line + "\n");
  ExecuteCommand(line);
  // The outermost script shows its own two lines; the nested ones together
  // show no more than the budget.
  const std::size_t shown = CountLines(line);
  EXPECT_GE(shown, 2u + static_cast<std::size_t>(kMaxScriptDepth) - 1);
  EXPECT_LE(shown, 2u + static_cast<std::size_t>(kMaxNestedScriptLines));
  ExecuteCommand("help");
  EXPECT_EQ(CountLines(messages::kHelpLines[12]), 1u);
}

}  // namespace
