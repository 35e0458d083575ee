// Control characters shown, not obeyed.
#include "view/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Visible(const std::string& text, bool lineFeeds = false) {
  std::string out;
  view::AppendVisible(text, out, lineFeeds);
  return out;
}

TEST(Controls, EveryControlButTabIsShownInCaretNotation) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\tb", "a\tb"},
      // A window title set through OSC, a cursor move, a query of the
      // terminal's attributes.
      {"\x1b]0;owned\x07", "^[]0;owned^G"},
      {"\x1b[2J\x1b[H", "^[[2J^[[H"},
      {"\x1b[c", "^[[c"},
      {std::string("a\0b", 3), "a^@b"},
      {"cr\r", "cr^M"},
      {"del\x7f", "del^?"},
      {"x\x1f", "x^_"},
      // C1 controls in UTF-8: CSI and NEL; printable Latin-1 after them
      // stays.
      {"\xc2\x9b"
       "2J",
       "<U+009B>2J"},
      {"\xc2\x85", "<U+0085>"},
      {u8"\u00a9 \u00e9", u8"\u00a9 \u00e9"},
      {"\xc2", "\xc2"},
      {u8"\u65e5\u672c", u8"\u65e5\u672c"},
  };
  for (const auto& c : cases) EXPECT_EQ(Visible(c.text), c.shown) << c.text;
}

// Text is scanned eight bytes at a time: a control at each place of a word,
// and in the bytes after the last whole word, is found.
TEST(Controls, AControlAnywhereInTheEightBytesScannedAtOnceIsShown) {
  const struct {
    const char* control;
    const char* shown;
  } controls[] = {{"\x1b", "^["}, {"\x7f", "^?"}, {"\xc2\x9b", "<U+009B>"}, {"\n", "^J"}};
  for (std::size_t at = 0; at < 20; ++at) {
    for (const auto& c : controls) {
      const std::string text = std::string(at, 'a') + c.control + std::string(19 - at, 'b');
      EXPECT_EQ(Visible(text), std::string(at, 'a') + c.shown + std::string(19 - at, 'b')) << at;
    }
  }
}

TEST(Controls, LineFeedsStayOnlyWhenAskedFor) {
  EXPECT_EQ(Visible("a\nb"), "a^Jb");
  EXPECT_EQ(Visible("a\nb\r\n", true), "a\nb^M\n");
}

}  // namespace
