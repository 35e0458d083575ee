// The rows that a line takes on a screen: the columns of each character and
// the wrap at the edge.
#include "view/display_width.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kWide = u8"\u3042";  // あ, two columns

std::string Times(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST(DisplayWidth, CharacterColumnsAtTheEdgesOfTheirRanges) {
  const struct {
    char32_t c;
    int columns;
  } cases[] = {
      {U'a', 1},    {0x00E9, 1},  {0x0300, 0},  {0x036F, 0},   {0x0370, 1},  {0x10FF, 1},
      {0x1100, 2},  {0x115F, 2},  {0x1160, 1},  {0x2E7F, 1},   {0x2E80, 2},  {0x3041, 2},
      {0x3099, 0},  {0x309A, 0},  {0x30A2, 2},  {0x4E00, 2},   {0x9FFF, 2},  {0xAC00, 2},
      {0xD7A3, 2},  {0xD7A4, 1},  {0xFF01, 2},  {0xFF60, 2},   {0xFF61, 1},  {0xFF9F, 1},
      {0xFFE0, 2},  {0xFFE6, 2},  {0xFFE7, 1},  {0x200B, 0},   {0x1F600, 2}, {0x20000, 2},
      {0x2FFFD, 2}, {0x2FFFE, 1}, {0xE0100, 0}, {0x10FFFF, 1},
  };
  for (const auto& test : cases)
    EXPECT_EQ(view::CharacterColumns(test.c), test.columns) << std::hex << test.c;
}

TEST(DisplayWidth, LineRowsAtTheScreensEdge) {
  const struct {
    std::string line;
    int columns;
    std::size_t rows;
  } cases[] = {
      {"", 20, 1},
      {std::string(19, 'x'), 20, 1},
      {std::string(20, 'x'), 20, 1},
      {std::string(21, 'x'), 20, 2},
      {std::string(40, 'x'), 20, 2},
      {std::string(41, 'x'), 20, 3},
      {Times(kWide, 10), 20, 1},
      {Times(kWide, 10) + "x", 20, 2},
      {Times(kWide, 11), 20, 2},
      // A wide character in the last column alone goes to the next row.
      {std::string(18, 'x') + kWide, 20, 1},
      {std::string(19, 'x') + kWide, 20, 2},
      {std::string(19, 'x') + kWide + std::string(18, 'y'), 20, 2},
      {std::string(19, 'x') + kWide + std::string(19, 'y'), 20, 3},
      // Combining marks take no column.
      {std::string(20, 'e') + u8"\u0301", 20, 1},
      // A TAB goes to the next multiple of 8 and stops at the edge.
      {"\t" + std::string(12, 'x'), 20, 1},
      {"\t" + std::string(13, 'x'), 20, 2},
      {std::string(17, 'x') + "\t", 20, 1},
      {std::string(20, 'x') + "\tx", 20, 2},
      // A screen narrower than one wide character still counts a row for it.
      {Times(kWide, 3), 1, 3},
  };
  for (const auto& test : cases)
    EXPECT_EQ(view::LineRows(test.line, test.columns), test.rows)
        << test.line << " at " << test.columns;
}

TEST(DisplayWidth, PrefixFittingKeepsWholeCharactersWithinTheColumns) {
  const std::string text = "ab" + kWide + "c";  // 5 columns
  const struct {
    int columns;
    std::size_t bytes;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 5}, {5, 6}, {6, 6}};
  for (const auto& test : cases)
    EXPECT_EQ(view::PrefixFitting(text, test.columns), test.bytes) << test.columns;
  EXPECT_EQ(view::PrefixFitting("a\tb", 8), 2u);
  EXPECT_EQ(view::PrefixFitting("a\tb", 9), 3u);
}

TEST(DisplayWidth, TextRowsAddTheRowsOfEachLine) {
  EXPECT_EQ(view::TextRows("", 20), 1u);
  EXPECT_EQ(view::TextRows("a\n", 20), 2u);
  EXPECT_EQ(view::TextRows("a\nb", 20), 2u);
  EXPECT_EQ(view::TextRows(std::string(21, 'x') + "\n" + std::string(20, 'y'), 20), 3u);
}

}  // namespace
