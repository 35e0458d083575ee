#include "shell/interpreter.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* line;
  const char* word;
  const char* argument;
};

TEST(SplitCommandLine, SplitsAtTheFirstSpaceOnly) {
  // The whole run of spaces after the word is dropped, but spaces inside or after the argument
  // stay; a leading space gives an empty word, and a tab does not split.
  const SplitCase cases[] = {
      {"list", "list", ""},
      {"list   ", "list", ""},
      {"logon    news.example", "logon", "news.example"},
      {"search a b  ", "search", "a b  "},
      {" list", "", "list"},
      {"   ", "", ""},
      {"logon\t1.2.3.4", "logon\t1.2.3.4", ""},
      {"group \x81\x40x", "group", "\x81\x40x"},
      {"script my file.txt", "script", "my file.txt"},
  };
  for (const SplitCase& c : cases) {
    CommandLine parts = SplitCommandLine(c.line);
    EXPECT_EQ(parts.word, c.word) << c.line;
    EXPECT_EQ(parts.argument, c.argument) << c.line;
  }
}

TEST(ShownCommandLine, OnlyALogonLinesUserInfoIsMasked) {
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"logon nntp://alice:PW@news.test", "logon nntp://***@news.test"},
      {"logon   alice:PW@news.test  ", "logon   ***@news.test  "},
      {"logon nntp://news.test", "logon nntp://news.test"},
      {"logon", "logon"},
      {"search alice:PW@news.test", "search alice:PW@news.test"},
      {"script a@b", "script a@b"},
      {"foo x:y@z", "foo x:y@z"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownCommandLine(c.line), c.shown) << c.line;
}

}  // namespace
