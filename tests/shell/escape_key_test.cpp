// The Esc poll of the title listings: a poll put in place answers each
// query once, and nullptr brings back the keyboard, which without a
// controlling terminal reports no key. Ctrl-C and a request to end the
// program count as the key.
#include "shell/escape_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/interrupt.h"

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

namespace {

bool NeverDown() { return false; }

TEST(EscapeKeyDeathTest, CtrlCBreaksOnceAndARequestToEndForEver) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetEscapeKeyPoll(NeverDown);
        platform::WatchInterrupts(true);
        if (EscapeKeyDown()) std::_Exit(3);
        std::raise(SIGINT);
        if (!EscapeKeyDown()) std::_Exit(4);
        if (EscapeKeyDown()) std::_Exit(5);
        std::raise(SIGTERM);
        if (!EscapeKeyDown() || !EscapeKeyDown()) std::_Exit(6);
        std::_Exit(platform::InterruptRequested() ? 7 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
