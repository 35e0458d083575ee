// log through the interpreter: the confirmation on the console alone, the
// lines that follow in the file, a second log that closes the first, one
// that cannot be opened, and the current log named again.
#include <gtest/gtest.h>

#include <string>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/console_capture.h"
#include "tests/support/console_text.h"
#include "tests/support/temp_folder.h"

namespace {

class LogCommand : public ::testing::Test {
 protected:
  void TearDown() override { g_log.Close(); }

  std::string Path(const std::string& name) const { return m_files.Path(name); }

  ConsoleCapture m_console;
  TempFolder m_files;
};

TEST_F(LogCommand, TheConfirmationIsOnTheConsoleOnlyAndWhatFollowsIsLogged) {
  const std::string path = Path("t.log");
  ExecuteCommand("log " + path);
  EXPECT_EQ(m_console.New(), LogStartedLine(path));
  EXPECT_EQ(m_files.Read("t.log"), "");
  ExecuteCommand("foo");
  g_log.Close();
  EXPECT_EQ(m_console.New(), kInvalidLine);
  EXPECT_EQ(m_files.Read("t.log"), Dos(kInvalidLine));
}

TEST_F(LogCommand, ASecondLogClosesTheFirst) {
  ExecuteCommand("log " + Path("one.log"));
  ExecuteCommand("foo");
  ExecuteCommand("log " + Path("two.log"));
  ExecuteCommand("bar");
  g_log.Close();
  EXPECT_EQ(m_console.Text(), LogStartedLine(Path("one.log")) + kInvalidLine +
                                  LogStartedLine(Path("two.log")) + kInvalidLine);
  EXPECT_EQ(m_files.Read("one.log"), Dos(kInvalidLine));
  EXPECT_EQ(m_files.Read("two.log"), Dos(kInvalidLine));
}

TEST_F(LogCommand, AFileThatCannotBeOpenedClosesTheOldLogSilently) {
  ExecuteCommand("log " + Path("t.log"));
  m_console.New();
  ExecuteCommand("log " + Path("no/such/folder.log"));
  EXPECT_EQ(m_console.New(), "");
  EXPECT_FALSE(g_log.IsWritable());
  ExecuteCommand("foo");
  EXPECT_EQ(m_console.New(), kInvalidLine);
  EXPECT_EQ(m_files.Read("t.log"), "");
}

TEST_F(LogCommand, NamingTheCurrentLogEmptiesItAndGoesOnThere) {
  const std::string path = Path("t.log");
  ExecuteCommand("log " + path);
  ExecuteCommand("foo");
  ExecuteCommand("log " + path);
  ExecuteCommand("bar");
  g_log.Close();
  EXPECT_EQ(m_files.Read("t.log"), Dos(kInvalidLine));
}

TEST_F(LogCommand, TheNameIsTheWholeArgumentWithItsInnerAndTrailingSpaces) {
  const std::string path = Path("a b ");
  ExecuteCommand("log " + path);
  ExecuteCommand("foo");
  g_log.Close();
  EXPECT_EQ(m_console.Text(), LogStartedLine(path) + kInvalidLine);
  EXPECT_EQ(m_files.Read("a b "), Dos(kInvalidLine));
}

}  // namespace
