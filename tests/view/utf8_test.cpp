// The platform's decoders fed in pieces, and its UTF-8 checks.
#include "platform/text_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kFffd = "\xef\xbf\xbd";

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
      std::unique_ptr<platform::TextDecoder> decoder = platform::OpenTextDecoder(c.charset);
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
  std::unique_ptr<platform::TextDecoder> decoder = platform::OpenTextDecoder("Shift_JIS");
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
  std::unique_ptr<platform::TextDecoder> decoder = platform::OpenTextDecoder("UTF+8");
  if (decoder == nullptr) GTEST_SKIP() << "this system has no charset named UTF+8";
  std::string utf8;
  decoder->Feed(
      "a\xfc\xad\xbd\xbd\xbd\xbd"
      "b",
      utf8);
  decoder->Finish(utf8);
  EXPECT_TRUE(platform::IsValidUtf8(utf8)) << utf8;
  EXPECT_EQ(utf8.front(), 'a');
  EXPECT_EQ(utf8.back(), 'b');
}

// One ASCII byte between characters is stepped over alone, two or more as
// a run: a broken byte right after either, or at the end, is still found.
TEST(Utf8, ABrokenByteAfterOneOrMoreAsciiBytesIsFound) {
  const std::string kanji = u8"\u65e5";
  for (std::size_t ascii = 0; ascii < 20; ++ascii) {
    const std::string valid = kanji + std::string(ascii, ' ') + kanji;
    EXPECT_TRUE(platform::IsValidUtf8(valid)) << ascii;
    EXPECT_TRUE(platform::IsValidUtf8(valid + std::string(ascii, '\n'))) << ascii;
    EXPECT_FALSE(platform::IsValidUtf8(kanji + std::string(ascii, ' ') + "\x80" + kanji)) << ascii;
    EXPECT_FALSE(platform::IsValidUtf8(valid + std::string(ascii, ' ') + "\xe6\x97")) << ascii;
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
      {"\xed\xa0\x80", false, kFffd + kFffd + kFffd},              // a surrogate
      {"\xf4\x90\x80\x80", false, kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xe6\x97x", false, kFffd + "x"},                           // cut short inside the text
      {"\x80", false, kFffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.valid) << c.bytes;
    std::string decoded;
    EXPECT_EQ(platform::AppendUtf8(c.bytes, true, decoded), 0u);
    EXPECT_EQ(decoded, c.decoded) << c.bytes;
  }
  // Not final: the start of a character at the end is left for the next.
  std::string decoded;
  EXPECT_EQ(platform::AppendUtf8("a\xe6\x97", false, decoded), 2u);
  EXPECT_EQ(decoded, "a");
}

}  // namespace
