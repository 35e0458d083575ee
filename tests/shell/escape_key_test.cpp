// The Esc poll of the title listings: a poll put in place answers each
// query once, and nullptr brings back the keyboard, which without a
// controlling terminal reports no key.
#include "shell/escape_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace {

int g_asked = 0;
bool DownAtSecondQuery() { return ++g_asked == 2; }
bool AlwaysDown() { return true; }

TEST(EscapeKey, APollPutInPlaceAnswersEachQueryOnceUntilReplaced) {
  g_asked = 0;
  SetEscapeKeyPoll(DownAtSecondQuery);
  EXPECT_FALSE(EscapeKeyDown());
  EXPECT_TRUE(EscapeKeyDown());
  EXPECT_FALSE(EscapeKeyDown());
  EXPECT_EQ(g_asked, 3);
  SetEscapeKeyPoll(AlwaysDown);
  EXPECT_TRUE(EscapeKeyDown());
  EXPECT_EQ(g_asked, 3);
  SetEscapeKeyPoll(nullptr);
}

TEST(EscapeKeyDeathTest, NullptrBringsBackTheKeyboard) {
  // In a process of its own, in a session of its own without a controlling
  // terminal, so that the keyboard's poll reads no terminal of the
  // machine's: it reports no key, where the poll replaced would report one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (::setsid() < 0) std::_Exit(3);
        if (EscapeKeyDown()) std::_Exit(4);
        SetEscapeKeyPoll(AlwaysDown);
        if (!EscapeKeyDown()) std::_Exit(5);
        SetEscapeKeyPoll(nullptr);
        std::_Exit(EscapeKeyDown() ? 6 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
