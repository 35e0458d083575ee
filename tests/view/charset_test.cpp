// Character sets by their names to Unicode, decoded here or through the
// platform, and the guess for text that names none.
#include "view/charset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "view/utf8.h"

namespace {

const std::string kFffd = "\xef\xbf\xbd";

std::string Decoded(const std::string& charset, const std::string& bytes) {
  std::string utf8;
  EXPECT_TRUE(view::DecodeCharset(charset, bytes, utf8)) << charset;
  return utf8;
}

// A character cut by the end of a piece is whole in the next, at every cut.
TEST(Charset, ACharacterCutBetweenPiecesIsKeptForTheNext) {
  const struct {
    const char* charset;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8", u8"a日本b", u8"a日本b"},
      {"Shift_JIS",
       "a\x93\xfa\x96\x7b"
       "b",
       u8"a日本b"},
      {"EUC-JP",
       "a\xc6\xfc\xcb\xdc"
       "b",
       u8"a日本b"},
      {"ISO-2022-JP", "a\x1b$BF|K\\\x1b(Bb", u8"a日本b"},
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      std::unique_ptr<platform::TextDecoder> decoder = view::OpenTextDecoder(c.charset);
      ASSERT_NE(decoder, nullptr);
      std::string utf8;
      decoder->Feed(c.bytes.substr(0, cut), utf8);
      decoder->Feed(c.bytes.substr(cut), utf8);
      decoder->Finish(utf8);
      EXPECT_EQ(utf8, c.text) << c.charset << " cut at " << cut;
    }
  }
}

TEST(Charset, AFinishedTextWithACharacterCutOffEndsInAReplacement) {
  std::unique_ptr<platform::TextDecoder> decoder = view::OpenTextDecoder("Shift_JIS");
  std::string utf8;
  decoder->Feed("a\x93", utf8);
  decoder->Finish(utf8);
  decoder->Feed("b", utf8);
  decoder->Finish(utf8);
  EXPECT_EQ(utf8, "a" + kFffd + "b");
}

// A name that the system takes for UTF-8 but we do not ("UTF+8" reaches
// glibc's own UTF-8 module, which passes the old six-byte forms): what comes
// out is UTF-8 all the same, each such form one replacement per byte.
TEST(Charset, ASystemDecoderGivesValidUtf8WhateverItsModulePasses) {
  std::unique_ptr<platform::TextDecoder> decoder = view::OpenTextDecoder("UTF+8");
  if (decoder == nullptr) GTEST_SKIP() << "this system has no charset named UTF+8";
  std::string utf8;
  decoder->Feed(
      "a\xfc\xad\xbd\xbd\xbd\xbd"
      "b",
      utf8);
  decoder->Finish(utf8);
  EXPECT_TRUE(view::IsValidUtf8(utf8)) << utf8;
  EXPECT_EQ(utf8.front(), 'a');
  EXPECT_EQ(utf8.back(), 'b');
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
      // Code page 932's row 13 (NEC) in EUC-JP.
      {"EUC-JP", "\xad\xa1", u8"①"},
      {"UTF-8", u8"日本語", u8"日本語"},
      {"ISO-8859-1", "caf\xe9", u8"café"},
      {"ISO-8859-15", "\xa4", u8"€"},
      {"windows-1252", "\x80\x96", u8"€–"},
      {"us-ascii", "plain", "plain"},
      // The family of ISO-2022-JP by any of its names, and other aliases.
      {"ISO-2022-JP-2", "Caf\x1b.A\x1bNi", u8"Caf\u00e9"},
      {"iso-2022-jp-3", "\x1b$(P!!\x1b(B", u8"\U00020089"},
      {"CP50221", "\x0e\x36\x0f", u8"ｶ"},
      {"x-euc-jp", "\xc6\xfc", u8"日"},
      {"csShiftJIS", "\x87\x40", u8"①"},
      {"latin1", "caf\xe9", u8"café"},
      {"cp1252", "\x80", u8"€"},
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

TEST(Charset, EachNameOfASetIsOneName) {
  const struct {
    const char* name;
    const char* normalized;
  } cases[] = {
      {"Shift_JIS", "CP932"},        {"x-sjis", "CP932"},
      {"Windows-31J", "CP932"},      {"ISO-2022-JP-2", "ISO2022JP"},
      {"cp50220", "ISO2022JP"},      {"x-euc-jp", "EUCJP"},
      {"iso-8859-1", "ISO88591"},    {"Latin1", "ISO88591"},
      {"ANSI_X3.4-1968", "USASCII"}, {"utf-8", "UTF8"},
      {"KOI8-R", "KOI8R"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(view::NormalizedCharsetName(c.name), c.normalized) << c.name;
}

TEST(GuessCharset, TellsTheJapaneseEncodingsApart) {
  const struct {
    std::string bytes;
    std::string_view charset;
  } cases[] = {
      {"plain ascii", "US-ASCII"},
      {"\x1b[31m red", "US-ASCII"},
      {"\x1b$BF|K\\\x1b(B", "ISO-2022-JP"},
      // A designation alone, with no ESC ( B after it to be found instead.
      {"\x1b$@$\"", "ISO-2022-JP"},
      {"\x1b$BF|", "ISO-2022-JP"},
      {"\x1b(I=D\x1b(B", "ISO-2022-JP"},
      {"\x1b$(DB/\x1b(B", "ISO-2022-JP"},
      {"Caf\x1b.A\x1bNi", "ISO-2022-JP"},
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
