// The check of UTF-8 and its decoding.
#include "view/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFffd = "\xef\xbf\xbd";

// One ASCII byte between characters is stepped over alone, two or more as
// a run: a broken byte right after either, or at the end, is still found.
TEST(Utf8, ABrokenByteAfterOneOrMoreAsciiBytesIsFound) {
  const std::string kanji = u8"\u65e5";
  for (std::size_t ascii = 0; ascii < 20; ++ascii) {
    const std::string valid = kanji + std::string(ascii, ' ') + kanji;
    EXPECT_TRUE(view::IsValidUtf8(valid)) << ascii;
    EXPECT_TRUE(view::IsValidUtf8(valid + std::string(ascii, '\n'))) << ascii;
    EXPECT_FALSE(view::IsValidUtf8(kanji + std::string(ascii, ' ') + "\x80" + kanji)) << ascii;
    EXPECT_FALSE(view::IsValidUtf8(valid + std::string(ascii, ' ') + "\xe6\x97")) << ascii;
  }
}

TEST(Utf8, ValidAndInvalidSequences) {
  const struct {
    std::string bytes;
    bool valid;
    std::string decoded;
  } cases[] = {
      {u8"a\u00e9\u65e5\U0001F600", true, u8"a\u00e9\u65e5\U0001F600"},
      {"\xc0\xaf", false, kFffd + kFffd},                          // overlong
      {"\xe0\x80\xaf", false, kFffd + kFffd + kFffd},              // overlong, of three
      {"\xe0\x9f\xbf", false, kFffd + kFffd + kFffd},              // the last overlong
      {"\xe0\xa0\x80", true, "\xe0\xa0\x80"},                      // U+0800, not overlong
      {"\xed\xa0\x80", false, kFffd + kFffd + kFffd},              // a surrogate
      {"\xf4\x90\x80\x80", false, kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xe6\x97x", false, kFffd + "x"},                           // cut short inside the text
      {"\x80", false, kFffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view::IsValidUtf8(c.bytes), c.valid) << c.bytes;
    std::string decoded;
    EXPECT_EQ(view::AppendUtf8(c.bytes, true, decoded), 0u);
    EXPECT_EQ(decoded, c.decoded) << c.bytes;
  }
  // Not final: the start of a character at the end is left for the next.
  std::string decoded;
  EXPECT_EQ(view::AppendUtf8("a\xe6\x97", false, decoded), 2u);
  EXPECT_EQ(decoded, "a");
}

}  // namespace
