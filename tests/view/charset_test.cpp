// Character sets to Unicode through the platform, and the guess for text
// that names none.
#include "view/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFffd = "\xef\xbf\xbd";

std::string Decoded(const std::string& charset, const std::string& bytes) {
  std::string utf8;
  EXPECT_TRUE(view::DecodeCharset(charset, bytes, utf8)) << charset;
  return utf8;
}

// Text is checked for ASCII sixty-four and eight bytes at a time: a byte
// above 0x7F first or last in texts one under, at and one over those sizes
// is found.
TEST(Charset, AByteAboveAsciiIsFoundAtEitherEndOfEveryBlock) {
  for (std::size_t size : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 127u, 128u, 129u}) {
    const std::string ascii(size, 'a');
    EXPECT_TRUE(view::IsAscii(ascii)) << size;
    for (std::size_t at : {std::size_t{0}, size - 1}) {
      std::string text = ascii;
      text[at] = '\x80';
      EXPECT_FALSE(view::IsAscii(text)) << size << ' ' << at;
    }
  }
}

TEST(Charset, DecodesTheCharacterSetsOfJapaneseAndWesternNews) {
  const struct {
    const char* charset;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ISO-2022-JP", "\x1b$BF|K\\8l\x1b(B", u8"日本語"},
      {"iso-2022-jp", "a \x1b$BF|\x1b(B b", u8"a 日 b"},
      // Code page 50220's extension rows: row 13 (NEC) and row 89 (IBM).
      {"ISO-2022-JP", "\x1b$B-!-j\x1b(B", u8"①㈱"},
      {"ISO-2022-JP", "\x1b$By!\x1b(B", u8"纊"},
      {"ISO-2022-JP", "\x1b(I=D\x1b(B", u8"ｽﾄ"},
      {"ISO-2022-JP", "\x1b$@F|\x1b(J!", u8"日!"},
      {"Shift_JIS", "\x93\xfa\x96\x7b\x87\x40", u8"日本①"},
      {"x-sjis", "\x93\xfa", u8"日"},
      {"EUC-JP", "\xc6\xfc\xcb\xdc\xb8\xec", u8"日本語"},
      {"UTF-8", u8"日本語", u8"日本語"},
      {"ISO-8859-1", "caf\xe9", u8"café"},
      {"ISO-8859-15", "\xa4", u8"€"},
      {"windows-1252", "\x80\x96", u8"€–"},
      {"us-ascii", "plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.charset, c.bytes), c.text) << c.charset;
}

TEST(Charset, BytesThatAreNoCharacterAreEachAReplacement) {
  EXPECT_EQ(Decoded("UTF-8",
                    "a\xff"
                    "b\xe6\x97"),
            "a" + kFffd + "b" + kFffd);
  EXPECT_EQ(Decoded("US-ASCII", "a\xe9"), "a" + kFffd);
  // An unassigned code page 932 pair is one character.
  EXPECT_EQ(Decoded("Shift_JIS", "\x85\x40z"), kFffd + "z");
  // Half a JIS X 0208 pair at the end of the text.
  EXPECT_EQ(Decoded("ISO-2022-JP", "\x1b$BF|K"), u8"日" + kFffd);
}

TEST(Charset, AnUnknownOrMalformedNameIsRefused) {
  std::string utf8 = "kept";
  EXPECT_FALSE(view::DecodeCharset("x-no-such-charset", "abc", utf8));
  EXPECT_FALSE(view::DecodeCharset("UTF-8//TRANSLIT", "abc", utf8));
  EXPECT_FALSE(view::DecodeCharset("../../etc/passwd", "abc", utf8));
  EXPECT_EQ(utf8, "kept");
}

TEST(GuessCharset, TellsTheJapaneseEncodingsApart) {
  const struct {
    std::string bytes;
    const char* charset;
  } cases[] = {
      {"plain ascii", "US-ASCII"},
      {"\x1b[31m red", "US-ASCII"},
      {"\x1b$BF|K\\\x1b(B", "ISO-2022-JP"},
      {"\x1b(I=D\x1b(B", "ISO-2022-JP"},
      {u8"日本語の文字コード", "UTF-8"},
      {"\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xca\xb8\xbb\xfa", "EUC-JP"},
      {"\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8e\x9a", "Shift_JIS"},
      // "文字コード" in EUC-JP reads as Shift_JIS without a broken byte, but
      // as half-width katakana.
      {"\xca\xb8\xbb\xfa\xa5\xb3\xa1\xbc\xa5\xc9", "EUC-JP"},
      {"\x95\xb6\x8e\x9a\x83\x52\x81\x5b\x83\x68", "Shift_JIS"},
  };
  for (const auto& c : cases) EXPECT_EQ(view::GuessCharset(c.bytes), c.charset) << c.bytes;
}

TEST(DecodeGuessed, ShowsRawJapaneseAsText) {
  std::string utf8;
  view::DecodeGuessed("\x95\xb6\x8e\x9a\x83\x52\x81\x5b\x83\x68", utf8);
  EXPECT_EQ(utf8, u8"文字コード");
}

}  // namespace
