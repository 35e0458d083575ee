// The lines of a stored article: dot-stuffing undone, the "." line the end.
#include "view/article_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every line, up to one more than a text can hold (one per byte, and one
// after the last), so that lines that never end fail the comparison at once.
std::vector<std::string> Lines(std::string_view text) {
  view::ArticleLines lines(text);
  std::vector<std::string> all;
  std::string_view line;
  while (all.size() <= text.size() + 1 && lines.Next(line)) all.emplace_back(line);
  return all;
}

TEST(ArticleLines, UndoesDotStuffingAndStopsAtTheDotLine) {
  EXPECT_EQ(Lines("a\r\n..emacs\r\n...\r\n.\r\nafter\r\n"),
            (std::vector<std::string>{"a", ".emacs", ".."}));
}

TEST(ArticleLines, TakesBareLineFeedsAndKeepsACarriageReturnInside) {
  EXPECT_EQ(Lines("a\nb\rc\r\n\r\nlast"), (std::vector<std::string>{"a", "b\rc", "", "last"}));
}

TEST(ArticleLines, ReadsOnlyItsRange) {
  const std::string text = "h\r\n\r\nbody1\r\nbody2\r\n.\r\n";
  view::ArticleLines lines(text, 5, 12);
  std::string_view line;
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, "body1");
  EXPECT_FALSE(lines.Next(line));
}

}  // namespace
