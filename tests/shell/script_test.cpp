// Scripts that would run for ever end: one that runs the transcript log it
// is writing, one that grows while it runs, one that runs itself, a chain of
// scripts deeper than the bound; and long scripts run every line. A
// script's logon line shows no password.
#include "shell/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/messages.h"
#include "tests/support/console_capture.h"
#include "tests/support/console_text.h"
#include "tests/support/same_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

class ScriptBounds : public ::testing::Test {
 protected:
  void TearDown() override { g_log.Close(); }

  std::string Path(const std::string& name) const { return m_files.Path(name); }
  void Write(const std::string& name, const std::string& text) { m_files.Write(name, text); }

  std::string Console() { return m_console.Text(); }

  // How often |line| followed by LF appears on the console.
  std::size_t CountLines(const std::string& line) {
    const std::string text = Console();
    std::size_t count = 0;
    const std::string wanted = line + "\n";
    for (std::size_t at = 0; (at = text.find(wanted, at)) != std::string::npos;
         at += wanted.size()) {
      if (at == 0 || text[at - 1] == '\n') ++count;
    }
    return count;
  }

  TempFolder m_files;
  ConsoleCapture m_console;
};

const std::string& kInvalid = kInvalidLine;
const std::string kHelp = HelpText();

TEST_F(ScriptBounds, TheOpenLogIsNoScript) {
  ExecuteCommand("log " + Path("t.log"));
  // The log now holds one line, the invalid-command message.
  ExecuteCommand("foo");
  // By its name, and by another name for the same file.
  ExecuteCommand("script " + Path("t.log"));
  ExecuteCommand("script " + m_files.Name() + "/./t.log");
  EXPECT_EQ(CountLines(messages::kInvalidCommand), 1u);
  ExecuteCommand("help");
  EXPECT_EQ(CountLines(messages::kHelpLines[12]), 1u);
}

TEST_F(ScriptBounds, AScriptThatLogsToItselfRunsTheLinesItHadWhenItStarted) {
  // The script makes itself the log, which empties it and fills it with the
  // echo of its own lines. It is longer than any stream buffer, so that most
  // of it is read after that; a short one is read whole before.
  for (int lines : {2, 3000}) {
    const std::string path = Path("s");
    std::string script = "log " + path + "\n";
    std::string shown = script + LogStartedLine(path);
    std::string logged;
    for (int i = 0; i < lines; ++i) {
      const std::string line = "foo" + std::to_string(i);
      script += line + "\n";
      shown += line + "\n" + kInvalid;
      logged += line + "\r\n" + Dos(kInvalid);
    }
    Write("s", script + "help\n");
    ExecuteCommand("script " + path);
    g_log.Close();
    EXPECT_TRUE(SameBytes(m_console.New(), shown + "help\n" + kHelp)) << lines << " lines";
    EXPECT_TRUE(SameBytes(m_files.Read("s"), logged + "help\r\n" + Dos(kHelp)))
        << lines << " lines";
  }
}

TEST_F(ScriptBounds, AScriptRunsItsOwnLinesOnceWhateverRunsItAgain) {
  // Directly, also by another name for the same file, and through a second
  // file: the inner `script` of a file already running runs nothing.
  Write("a", "x\nscript " + Path("a") + "\nscript " + m_files.Name() + "/./a\nscript " + Path("b") +
                 "\ny\n");
  Write("b", "z\nscript " + Path("a") + "\nw\n");
  ExecuteCommand("script " + Path("a"));
  ExecuteCommand("onward");
  EXPECT_EQ(Console(), "x\n" + kInvalid + "script " + Path("a") + "\nscript " + m_files.Name() +
                           "/./a\nscript " + Path("b") + "\nz\n" + kInvalid + "script " +
                           Path("a") + "\nw\n" + kInvalid + "y\n" + kInvalid + kInvalid);
}

TEST_F(ScriptBounds, AChainOfDistinctScriptsEndsAtTheDepthBound) {
  // Script i runs script i+1, then says "done i"; the chain is longer than
  // the bound, and its deepest `script` runs nothing.
  const int files = kMaxScriptDepth + 2;
  for (int i = 0; i < files; ++i) {
    Write(std::to_string(i),
          "script " + Path(std::to_string(i + 1)) + "\ndone" + std::to_string(i) + "\n");
  }
  ExecuteCommand("script " + Path("0"));
  EXPECT_EQ(CountLines(messages::kInvalidCommand), static_cast<std::size_t>(kMaxScriptDepth));
  EXPECT_EQ(CountLines("done" + std::to_string(kMaxScriptDepth - 1)), 1u);
  EXPECT_EQ(CountLines("done" + std::to_string(kMaxScriptDepth)), 0u);
  EXPECT_EQ(CountLines("script " + Path(std::to_string(kMaxScriptDepth))), 1u);
  EXPECT_EQ(CountLines("script " + Path(std::to_string(kMaxScriptDepth + 1))), 0u);
}

TEST_F(ScriptBounds, NestedScriptsOfDistinctFilesRunEveryLine) {
  constexpr int kLinesEach = 60000;
  std::string lines;
  for (int i = 0; i < kLinesEach; ++i) lines += "x" + std::to_string(i) + "\n";
  Write("a", lines);
  Write("b", lines);  // the same text, but another file
  Write("master", "script " + Path("a") + "\nscript " + Path("b") + "\n");
  ExecuteCommand("script " + Path("master"));
  EXPECT_EQ(CountLines(messages::kInvalidCommand), 2u * kLinesEach);
  EXPECT_EQ(CountLines("x" + std::to_string(kLinesEach - 1)), 2u);
}

TEST_F(ScriptBounds, AScriptsLogonLineIsShownWithoutItsUserInfo) {
  Write("s", "logon nntp://alice:PW@127.0.0.1\n");
  ExecuteCommand("log " + Path("t.log"));
  ExecuteCommand("script " + Path("s"));
  g_log.Close();
  const std::string shown =
      "logon nntp://***@127.0.0.1\n" + std::string(messages::kUserInfoRefused) + "\n";
  EXPECT_EQ(m_console.New(), LogStartedLine(Path("t.log")) + shown);
  EXPECT_EQ(m_files.Read("t.log"), Dos(shown));
}

}  // namespace
