// Console lines of every length: a line of ordinary length goes out joined
// with its end in one write, a longer one as it is; both must show exactly the
// line and its end.
#include "shell/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ConsoleOutput, LinesAroundTheJoinedLengthArePrintedWhole) {
  std::FILE* console = std::tmpfile();
  ASSERT_NE(console, nullptr);
  SetConsoleOutput(console);
  std::string expected;
  for (std::size_t length : {0u, 1022u, 1023u, 1024u, 1025u, 70000u}) {
    std::string line(length, 'x');
    if (length > 0) line.back() = 'z';
    PrintConsoleLine(line);
    expected += line + "\n";
  }
  SetConsoleOutput(nullptr);
  std::rewind(console);
  std::string shown(expected.size() + 1, '\0');
  shown.resize(std::fread(&shown[0], 1, shown.size(), console));
  std::fclose(console);
  EXPECT_TRUE(shown == expected);
  EXPECT_EQ(shown.size(), expected.size());
}

}  // namespace
