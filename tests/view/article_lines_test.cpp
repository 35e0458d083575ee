// The lines of a text as the view reads them, and a walk over a range.
#include "view/article_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(std::string_view text) {
  const view::PlainLines plain(text);
  view::ArticleLines lines(plain);
  std::vector<std::string> all;
  std::string_view line;
  while (all.size() <= text.size() + 1 && lines.Next(line)) all.emplace_back(line);
  return all;
}

TEST(PlainLines, LineEndsAndACarriageReturnInside) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb\rc\r\n\r\nlast", {"a", "b\rc", "", "last"}},
      {"\n\n", {"", ""}},
      {"x\r\r\n", {"x\r"}},
      {"..\r\n.\r\n", {"..", "."}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

TEST(ArticleLines, ReadsOnlyItsRange) {
  const view::PlainLines plain("h\r\n\r\nbody1\r\nbody2\r\n");
  view::ArticleLines lines(plain, 5, 12);
  std::string_view line;
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, "body1");
  EXPECT_EQ(lines.Offset(), 12u);
  EXPECT_FALSE(lines.Next(line));
  // A range past the last line ends with the lines.
  view::ArticleLines beyond(plain, 12, 100);
  ASSERT_TRUE(beyond.Next(line));
  EXPECT_EQ(line, "body2");
  EXPECT_FALSE(beyond.Next(line));
}

}  // namespace
