// Console lines of every length, around the 1024 bytes of the joined line of
// standard output and far beyond, through the program's own console path
// into the captured standard output: each must show exactly the line and its
// end. (The write calls themselves are tested in
// tests/platform/console_wrapped_test.cpp.)
#include "shell/output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_capture.h"
#include "tests/support/same_bytes.h"

namespace {

TEST(ConsoleOutput, LinesAroundTheJoinedLengthArePrintedWhole) {
  ConsoleCapture console;
  std::string expected;
  for (std::size_t length : {0u, 1022u, 1023u, 1024u, 1025u, 70000u}) {
    std::string line(length, 'x');
    if (length > 0) line.back() = 'z';
    PrintConsoleLine(line);
    expected += line + "\n";
  }
  const std::string shown = console.Text();
  EXPECT_TRUE(SameBytes(shown, expected));
  EXPECT_EQ(shown.size(), expected.size());
}

}  // namespace
