// The wsprintfA stand-in: the patterns the program formats with, and the
// Windows bound of the output, 1024 characters and the terminating NUL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/posix/winuser.h"

namespace {

constexpr std::size_t kLimit = 1024;

// A buffer with room to spare, filled with a byte the output never holds,
// so that every byte written past the bound shows.
struct Output {
  Output() { std::memset(bytes, '#', sizeof bytes); }
  char bytes[kLimit + 64];
};

TEST(Wsprintf, FormatsThePatternsTheProgramUses) {
  Output out;
  EXPECT_EQ(wsprintfA(out.bytes, "script %s", "dir with spaces/\x83\x65\x83\x58\x83\x67.txt"), 33);
  EXPECT_STREQ(out.bytes, "script dir with spaces/\x83\x65\x83\x58\x83\x67.txt");
  EXPECT_EQ(out.bytes[34], '#');

  EXPECT_EQ(wsprintfA(out.bytes, "%s 0x%08lX", "InitializeSecurityContext", 0x80090325ul), 36);
  EXPECT_STREQ(out.bytes, "InitializeSecurityContext 0x80090325");
  EXPECT_EQ(wsprintfA(out.bytes, "%s 0x%08lX", "x", 0xABul), 12);
  EXPECT_STREQ(out.bytes, "x 0x000000AB");

  Output empty;
  EXPECT_EQ(wsprintfA(empty.bytes, "%s", ""), 0);
  EXPECT_EQ(empty.bytes[0], '\0');
  EXPECT_EQ(empty.bytes[1], '#');
}

TEST(Wsprintf, OutputIsCutAt1024CharactersAndItsNul) {
  for (std::size_t length : {kLimit - 1, kLimit, kLimit + 1, 3 * kLimit}) {
    const std::string argument(length - 7, 'p');
    Output out;
    const int n = wsprintfA(out.bytes, "script %s", argument.c_str());
    const std::size_t kept = length < kLimit ? length : kLimit;
    EXPECT_EQ(n, static_cast<int>(kept)) << length;
    EXPECT_EQ(std::string(out.bytes, kept), ("script " + argument).substr(0, kept)) << length;
    EXPECT_EQ(out.bytes[kept], '\0') << length;
    EXPECT_EQ(out.bytes[kept + 1], '#') << length;
  }
}

}  // namespace
