// A subject and the reader's own lines, as shown.
#include "view/text.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderSubject, UnfoldsDecodesAndShowsControls) {
  EXPECT_EQ(view::RenderSubject(" =?UTF-8?B?5paH5a2X?=\r\n =?UTF-8?B?44Kz44O844OJ?="),
            u8" 文字コード");
  EXPECT_EQ(view::RenderSubject(" Re: long\r\n\tsubject"), " Re: long\tsubject");
  EXPECT_EQ(view::RenderSubject(" =?UTF-8?Q?=1B]0;x=07?= \x1b[2J"), " ^[]0;x^G ^[[2J");
  EXPECT_EQ(view::RenderSubject(" \xc2\x9f"), " <U+009F>");
  EXPECT_EQ(view::RenderSubject(""), "");
}

// Every character from U+2000 to U+206F, raw, in a B and in a Q encoded
// word: those that turn the text's direction and the two separators are
// shown by their numbers, their neighbours stay.
TEST(RenderSubject, DirectionAndSeparatorCharactersAreShownWhereverTheyCome) {
  const auto isShown = [](unsigned c) {
    return c == 0x200e || c == 0x200f || (c >= 0x2028 && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
  };
  static const char kHex[] = "0123456789ABCDEF";
  static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (unsigned c = 0x2000; c < 0x2070; ++c) {
    const unsigned char bytes[] = {static_cast<unsigned char>(0xe0 | (c >> 12)),
                                   static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f)),
                                   static_cast<unsigned char>(0x80 | (c & 0x3f))};
    const std::string raw(bytes, bytes + 3);
    std::string q;
    for (unsigned char b : bytes) q += std::string("=") + kHex[b >> 4] + kHex[b & 0xf];
    const unsigned group = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
    std::string b64;
    for (int shift = 18; shift >= 0; shift -= 6) b64 += kBase64[(group >> shift) & 0x3f];
    std::string shown = raw;
    if (isShown(c)) {
      shown = std::string("<U+") + kHex[c >> 12] + kHex[(c >> 8) & 0xf] + kHex[(c >> 4) & 0xf] +
              kHex[c & 0xf] + ">";
    }
    EXPECT_EQ(view::RenderSubject(" Re: " + raw + "x"), " Re: " + shown + "x") << std::hex << c;
    EXPECT_EQ(view::RenderSubject(" =?UTF-8?Q?a" + q + "b?="), " a" + shown + "b") << std::hex << c;
    EXPECT_EQ(view::RenderSubject(" =?UTF-8?B?" + b64 + "?= x"), " " + shown + " x")
        << std::hex << c;
  }
}

TEST(RenderReaderText, MakesCodePage932AndItsIso2022RunsUnicode) {
  EXPECT_EQ(view::RenderReaderText("\x96\xb3\x8c\xf8\x82\xc8\x83\x52\x83\x7d\x83\x93\x83\x68"),
            u8"無効なコマンド");
  EXPECT_EQ(view::RenderReaderText("215 list\r\n"), "215 list\n");
  EXPECT_EQ(view::RenderReaderText("fj.comp.misc 100 1 y\t~"), "fj.comp.misc 100 1 y\t~");
  EXPECT_EQ(view::RenderReaderText("del\x7f"), "del^?");
  // The ESC sequences that switch character sets are consumed; other controls show, a CR without
  // LF as ^M.
  EXPECT_EQ(view::RenderReaderText("\x1b$BF|\x1b(B \x1b]0;t\x07\r"), u8"日 ^[]0;t^G^M");
}

}  // namespace
