// Control characters shown, not obeyed.
#include "view/controls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "view/article_lines.h"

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
      // The C1 range's ends, and the character after it.
      {"\xc2\x80", "<U+0080>"},
      {"\xc2\x9f", "<U+009F>"},
      {"\xc2\xa0", "\xc2\xa0"},
      {u8"\u00a9 \u00e9", u8"\u00a9 \u00e9"},
      {"\xc2", "\xc2"},
      {u8"\u65e5\u672c", u8"\u65e5\u672c"},
  };
  for (const auto& c : cases) EXPECT_EQ(Visible(c.text), c.shown) << c.text;
}

// |codePoint| (U+0800 to U+FFFF) in UTF-8.
std::string Utf8(unsigned codePoint) {
  return {static_cast<char>(0xe0 | (codePoint >> 12)),
          static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)),
          static_cast<char>(0x80 | (codePoint & 0x3f))};
}

// The characters that turn the direction of text, and the line and
// paragraph separators, are shown by their numbers; their neighbours are
// text and stay.
TEST(Controls, DirectionAndSeparatorCharactersAreShownAndTheirNeighboursStay) {
  const struct {
    unsigned codePoint;
    const char* shown;  // null: the character stays
  } cases[] = {
      {0x200d, nullptr},    {0x200e, "<U+200E>"}, {0x200f, "<U+200F>"}, {0x2010, nullptr},
      {0x2026, nullptr},    {0x2027, nullptr},    {0x2028, "<U+2028>"}, {0x2029, "<U+2029>"},
      {0x202a, "<U+202A>"}, {0x202b, "<U+202B>"}, {0x202c, "<U+202C>"}, {0x202d, "<U+202D>"},
      {0x202e, "<U+202E>"}, {0x202f, nullptr},    {0x2065, nullptr},    {0x2066, "<U+2066>"},
      {0x2067, "<U+2067>"}, {0x2068, "<U+2068>"}, {0x2069, "<U+2069>"}, {0x206a, nullptr},
      {0x20ac, nullptr},    {0x0e2e, nullptr},    {0x2e2e, nullptr},
  };
  for (const auto& c : cases) {
    const std::string character = Utf8(c.codePoint);
    const std::string shown = c.shown == nullptr ? character : c.shown;
    EXPECT_EQ(Visible("a" + character + "b"), "a" + shown + "b") << std::hex << c.codePoint;
    EXPECT_EQ(Visible(character + character), shown + shown) << std::hex << c.codePoint;
  }
  // A lead byte 0xE2 cut short, or followed by what is no continuation,
  // stays as it is, and the bytes after it are looked at on their own.
  EXPECT_EQ(Visible("\xe2\x80"), "\xe2\x80");
  EXPECT_EQ(Visible("\xe2"), "\xe2");
  EXPECT_EQ(Visible("\xe2\x1b"), "\xe2^[");
  EXPECT_EQ(Visible("\xe2\x80\x1b"), "\xe2\x80^[");
  EXPECT_EQ(Visible("\xe2\xe2\x80\xae"), "\xe2<U+202E>");
  EXPECT_EQ(Visible("\xe2\x80\xc2\x9b"), "\xe2\x80<U+009B>");
}

// Text is scanned sixteen bytes at a time (with SSE2), then eight, then
// one: in a text of 26 bytes, a control at each place of the block of
// sixteen, of the word of eight after it and of the two bytes after that is
// found, those at the ends of the ranges (NUL, 0x1F, DEL, U+0080, U+009F)
// among them; the bytes just outside the ranges stay.
TEST(Controls, AControlAnywhereInTheEightBytesScannedAtOnceIsShown) {
  constexpr std::size_t kSize = 26;
  const struct {
    std::string control;
    std::string shown;
  } controls[] = {{"\x1b", "^["},
                  {std::string(1, '\0'), "^@"},
                  {"\x1f", "^_"},
                  {"\x7f", "^?"},
                  {"\xc2\x9b", "<U+009B>"},
                  {"\xc2\x80", "<U+0080>"},
                  {"\xc2\x9f", "<U+009F>"},
                  {"\n", "^J"},
                  {"\xe2\x80\xae", "<U+202E>"},
                  {"\xe2\x81\xa6", "<U+2066>"},
                  {" ", " "},
                  {"~", "~"},
                  {"\xc2\xa0", "\xc2\xa0"}};
  for (std::size_t at = 0; at < kSize; ++at) {
    for (const auto& c : controls) {
      const std::string before(at, 'a'), after(kSize - 1 - at, 'b');
      EXPECT_EQ(Visible(before + c.control + after), before + c.shown + after) << at;
    }
  }
}

// A TAB (and, where line feeds stay, an LF) is among the bytes a scan of
// sixteen or eight at a time stops at, but is no control: one before a
// control in the same block, or in the block before, leaves it found.
TEST(Controls, AControlAfterATabOrLineFeedInTheSameBlockIsShown) {
  for (std::size_t tab = 0; tab < 40; ++tab) {
    for (std::size_t control = tab + 1; control < 40; ++control) {
      for (const char first : {'\t', '\n'}) {
        std::string text(40, 'a');
        text[tab] = first;
        text[control] = '\x1b';
        std::string shown = text;
        shown.replace(control, 1, "^[");
        EXPECT_EQ(Visible(text, true), shown) << tab << ' ' << control;
      }
    }
  }
}

TEST(Controls, LineFeedsStayOnlyWhenAskedFor) {
  EXPECT_EQ(Visible("a\nb"), "a^Jb");
  EXPECT_EQ(Visible("a\nb\r\n", true), "a\nb^M\n");
}

// What AppendVisibleLines must match: the lines as ArticleLines reads them,
// each made visible and ended by an LF.
std::string VisibleLinesOneByOne(const std::string& text) {
  std::string out;
  const view::PlainLines plain(text);
  view::ArticleLines lines(plain);
  std::string_view line;
  while (lines.Next(line)) {
    view::AppendVisible(line, out);
    out += '\n';
  }
  return out;
}

// The same, one line at a time.
std::string VisibleLines(const std::string& text) {
  const view::PlainLines lines(text);
  std::string out;
  std::size_t at = 0;
  while (at < lines.End()) {
    const std::size_t next = view::AppendVisibleLines(lines, at, lines.End(), out, out.size() + 1);
    EXPECT_GT(next, at) << text;
    if (next <= at) break;
    at = next;
  }
  return out;
}

TEST(VisibleLines, LineEndsPeriodsAndControlsAsTheLinesOneByOne) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb\n"},
      // Periods are the text's own: the view knows no framing.
      {"..emacs\r\n.\r\nafter\r\n", "..emacs\n.\nafter\n"},
      {".", ".\n"},
      {".x\r\n", ".x\n"},
      {"a\r", "a\n"},
      {"a\rb\r\n", "a^Mb\n"},
      {"a\r\r\n", "a^M\n"},
      {"\x1b]0;t\x07\r\n", "^[]0;t^G\n"},
      {"\xc2\x9b\r\n\xc2\r\n", "<U+009B>\n\xc2\n"},
      {"\xe2\x80\xae\r\n\xe2\x80\r\n", "<U+202E>\n\xe2\x80\n"},
      {"\xe2\x80\xa6\r\n", "\xe2\x80\xa6\n"},
      {"\r\n\r\n", "\n\n"},
      {".\r\r\n", ".^M\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisibleLines(c.text), c.shown) << c.text;
    EXPECT_EQ(VisibleLinesOneByOne(c.text), c.shown) << c.text;
  }
}

// Runs are scanned eight bytes at a time: a line end, a control or a
// period at each place around a word's bound (7, 8 and 9 bytes in) and
// texts made of the bytes that matter, in every order, give what the lines
// one by one give.
TEST(VisibleLines, EveryArrangementOfLineEndsDotsAndControlsAsTheLinesOneByOne) {
  const char* const marks[] = {"\r\n", "\n",       "\r",          ".",  "\x1b",
                               "\x7f", "\xc2\x9b", "\xc2",        "\t", "\xe2\x80\xae",
                               "\xe2", "\xe2\x80", "\xe2\x80\xa6"};
  for (std::size_t at = 0; at < 20; ++at) {
    for (const char* mark : marks) {
      const std::string text = std::string(at, 'a') + mark + std::string(19 - at, 'b') + "\r\n";
      EXPECT_EQ(VisibleLines(text), VisibleLinesOneByOne(text)) << at << ' ' << mark;
    }
  }
  std::uint32_t seed = 12345;
  const char alphabet[] = {'a',    '.', '\r',   '\n',   '\x1b', '\xc2',
                           '\x9b', 'b', '\xe2', '\x80', '\xae'};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    const std::size_t size = (seed >> 16) % 24;
    for (std::size_t i = 0; i < size; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += alphabet[(seed >> 16) % sizeof alphabet];
    }
    ASSERT_EQ(VisibleLines(text), VisibleLinesOneByOne(text)) << text;
  }
}

// The lines stop after the one that brings the text to the size asked for:
// at one byte under it, at it and one over.
TEST(VisibleLines, StopsAfterTheLineThatFillsTheText) {
  const std::string text = "aaa\r\nbbb\r\nccc\r\n";
  const struct {
    std::size_t fill;
    std::size_t next;
    const char* shown;
  } cases[] = {{7, 10, "aaa\nbbb\n"}, {8, 10, "aaa\nbbb\n"}, {9, 15, "aaa\nbbb\nccc\n"}};
  const view::PlainLines lines(text);
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(view::AppendVisibleLines(lines, 0, lines.End(), out, c.fill), c.next) << c.fill;
    EXPECT_EQ(out, c.shown) << c.fill;
  }
}

}  // namespace
