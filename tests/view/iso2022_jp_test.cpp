// The ISO-2022-JP family decoded: each set as glibc's ISO-2022-JP-2 and -3
// decode it, JIS X 0208 and katakana through code page 932; and, with no
// system converter for the other sets (as on Windows, whose code pages 50220
// to 50222 know JIS X 0208 and katakana only), each character of those a
// U+FFFD, never a wrong one.
#include "view/iso2022_jp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kFffd = "\xef\xbf\xbd";

std::unique_ptr<platform::TextConverter> NoConverter(const std::string&, const std::string&) {
  return nullptr;
}

std::string Decoded(view::OpenConverter open, const std::string& bytes) {
  std::unique_ptr<platform::TextDecoder> decoder = view::OpenIso2022JpDecoder(open);
  EXPECT_NE(decoder, nullptr);
  if (decoder == nullptr) return "no decoder";
  std::string utf8;
  decoder->Feed(bytes, utf8);
  decoder->Finish(utf8);
  return utf8;
}

const struct {
  const char* what;
  std::string bytes;
  std::string posix;
  std::string windows;
} kCases[] = {
    {"ISO 8859-1 by ESC . A and ESC N", "Caf\x1b.A\x1bNi", u8"Caf\u00e9", "Caf" + kFffd},
    {"ISO 8859-7 by ESC . F", "\x1b.F\x1bNa\x1bNb", u8"\u03b1\u03b2", kFffd + kFffd},
    {"JIS X 0212", "\x1b$(DB/\x1b(B", u8"\u6639", kFffd},
    {"GB 2312", "\x1b$A0!0\"\x1b(B", u8"\u554a\u963f", kFffd + kFffd},
    {"KS C 5601", "\x1b$(C0!\x1b(B", u8"\uac00", kFffd},
    {"JIS X 0213 plane 1 (2004)", "\x1b$(QF|\x1b(B", u8"\u65e5", kFffd},
    {"JIS X 0213 plane 1 (2000)", "\x1b$(O-!\x1b(B", u8"\u2460", kFffd},
    {"JIS X 0213 plane 2", "\x1b$(P!!\x1b(B", u8"\U00020089", kFffd},
    {"JIS X 0208 by its four-byte designation", "\x1b$(BF|K\\\x1b(B", u8"日本", u8"日本"},
    {"katakana shifted out and in",
     "a\x0e\x36@\x0f"
     "b",
     u8"aｶﾀb", u8"aｶﾀb"},
    {"katakana to G1 first, as code page 50222 writes", "\x1b)I\x0e\x36\x0f", u8"ｶ", u8"ｶ"},
    {"code page 50220's extension row beside JIS X 0212", "\x1b$B-!\x1b$(DB/\x1b(B",
     u8"\u2460\u6639", u8"\u2460" + kFffd},
    // What is no character.
    {"an unassigned JIS X 0212 pair", "\x1b$(D!!B/\x1b(B", kFffd + u8"\u6639", kFffd + kFffd},
    {"half a JIS X 0212 pair", "\x1b$(DB\x1b(Bx", kFffd + "x", kFffd + "x"},
    {"a katakana byte out of range", "\x1b(I6`6\x1b(B", u8"ｶ" + kFffd + u8"ｶ",
     u8"ｶ" + kFffd + u8"ｶ"},
    {"ESC N with nothing designated to G2", "a\x1bNib", "a" + kFffd + "b", "a" + kFffd + "b"},
    {"a line end clears G2", "\x1b.A\x1bNi\n\x1bNi", u8"\u00e9\n" + kFffd, kFffd + "\n" + kFffd},
    {"a line end ends a shift out", "\x0e\x36\n\x36", u8"ｶ\n6", u8"ｶ\n6"},
    {"a designation ends a shift out", "\x0e\x36\x1b(B6", u8"ｶ6", u8"ｶ6"},
    {"a designation ends a character cut short before it", "x\x82\x1b$B$\"\x1b(By",
     "x" + kFffd + u8"あy", "x" + kFffd + u8"あy"},
};

TEST(Iso2022JpDecoder, EachSetDecodesAsTheSystemCan) {
  for (const auto& c : kCases) {
    EXPECT_EQ(Decoded(platform::OpenSystemConverter, c.bytes), c.posix) << c.what;
    EXPECT_EQ(Decoded(NoConverter, c.bytes), c.windows) << c.what << " (no converter)";
  }
}

// However the text is cut into pieces, the characters are the same.
TEST(Iso2022JpDecoder, ACutAnywhereGivesTheSameText) {
  std::string all;
  for (const auto& c : kCases) all += c.bytes + "\n";
  const std::string whole = Decoded(platform::OpenSystemConverter, all);
  for (std::size_t cut = 0; cut <= all.size(); ++cut) {
    std::unique_ptr<platform::TextDecoder> decoder = view::OpenIso2022JpDecoder();
    std::string utf8;
    decoder->Feed(all.substr(0, cut), utf8);
    decoder->Feed(all.substr(cut), utf8);
    decoder->Finish(utf8);
    ASSERT_EQ(utf8, whole) << "cut at " << cut;
  }
}

}  // namespace
