// Base64 and quoted-printable, of bodies and of encoded words.
#include "view/transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Base64Body(const std::vector<std::string>& lines, std::vector<bool>* taken = nullptr) {
  view::Base64Lines base64;
  std::string out;
  for (const std::string& line : lines) {
    const bool ok = base64.Line(line, out);
    if (taken != nullptr) taken->push_back(ok);
  }
  return out;
}

TEST(Base64Lines, DecodesGroupsAcrossLineEndsAndPadding) {
  EXPECT_EQ(Base64Body({"aGVsbG8gd29y", "bGQ="}), "hello world");
  EXPECT_EQ(Base64Body({"aGVs", "bG8=\r"}), "hello");
  // A group cut by the line end goes on in the next line.
  EXPECT_EQ(Base64Body({"aGV", "sbG8="}), "hello");
  EXPECT_EQ(Base64Body({"YQ==YQ=="}), "aa");
  EXPECT_EQ(Base64Body({"YWJj", ""}), "abc");
}

// Whole groups of four are decoded at once up to the first that holds
// another character: a skipped space, TAB or CR, a padding or a character
// that is not base64 at every place of the first three groups, in lines one
// under, at and one over a whole group, and after a group cut at the line
// before.
TEST(Base64Lines, AnyCharacterOutsideTheAlphabetStopsTheWholeGroupsWhereItIs) {
  EXPECT_EQ(Base64Body({"QUJD\tREVG"}), "ABCDEF");
  const std::string encoded = "YWJjZGVmZ2hp";  // "abcdefghi"
  for (std::size_t at = 0; at <= encoded.size(); ++at) {
    for (const char skipped : {' ', '\t', '\r'}) {
      const std::string spaced = encoded.substr(0, at) + skipped + encoded.substr(at);
      EXPECT_EQ(Base64Body({spaced}), "abcdefghi") << at << ' ' << int{skipped};
    }
    EXPECT_EQ(Base64Body({encoded.substr(0, at), encoded.substr(at)}), "abcdefghi") << at;
    std::vector<bool> taken;
    EXPECT_EQ(Base64Body({"YWJj", encoded.substr(0, at) + '*' + encoded.substr(at)}, &taken), "abc")
        << at;
    EXPECT_EQ(taken, (std::vector<bool>{true, false})) << at;
  }
  // A group left short at the end waits for the next line.
  for (std::size_t size : {3u, 4u, 5u}) {
    EXPECT_EQ(Base64Body({encoded.substr(0, size)}), std::string("abc").substr(0, size / 4 * 3))
        << size;
  }
  EXPECT_EQ(Base64Body({"YWJjZA==ZWZn"}), "abcdefg");
}

TEST(Base64Lines, TheEndGivesTheBytesOfAGroupLeftShort) {
  const struct {
    const char* line;
    const char* bytes;
  } cases[] = {{"YWJj", "abc"}, {"YWJjZA", "abcd"}, {"YWJjZGU", "abcde"}, {"YWJjZ", "abc"}};
  for (const auto& c : cases) {
    view::Base64Lines base64;
    std::string out;
    EXPECT_TRUE(base64.Line(c.line, out));
    base64.End(out);
    EXPECT_EQ(out, c.bytes) << c.line;
    // Nothing is left for another end.
    base64.End(out);
    EXPECT_EQ(out, c.bytes) << c.line;
  }
}

// The one alphabet and the one reading of hex digits, at the bounds of
// their ranges.
TEST(Base64Alphabet, HoldsTheSixtyFourCharactersAndNoOther) {
  for (int c = 0; c < 256; ++c) {
    const bool expected = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    EXPECT_EQ(view::IsBase64Alphabet(static_cast<char>(c)), expected) << c;
  }
}

TEST(HexByte, ReadsTwoDigitsOfEitherCase) {
  const struct {
    const char* text;
    int byte;
  } cases[] = {{"00", 0},   {"09", 9},   {"0A", 10}, {"0F", 15}, {"0a", 10}, {"0f", 15},
               {"Ff", 255}, {"9F", 159}, {"0G", -1}, {"0g", -1}, {"0@", -1}, {"0`", -1},
               {"0/", -1},  {"0:", -1},  {"G0", -1}, {"0", -1},  {"", -1},   {"7e!", 126}};
  for (const auto& c : cases) EXPECT_EQ(view::HexByte(c.text), c.byte) << c.text;
}

TEST(Base64Lines, ALineThatIsNotBase64AddsNothing) {
  std::vector<bool> taken;
  EXPECT_EQ(Base64Body({"YWJj", "not base64!", "ZGVm"}, &taken), "abcdef");
  EXPECT_EQ(taken, (std::vector<bool>{true, false, true}));
}

TEST(Base64Word, DecodesWithOrWithoutPaddingAndRefusesWhatIsNot) {
  std::string out;
  EXPECT_TRUE(view::DecodeBase64Word("GyRCRnxLXDhsGyhC", out));
  EXPECT_EQ(out, "\x1b$BF|K\\8l\x1b(B");
  out.clear();
  EXPECT_TRUE(view::DecodeBase64Word("YWI", out));
  EXPECT_EQ(out, "ab");
  out = "kept";
  EXPECT_FALSE(view::DecodeBase64Word("YW*j", out));
  EXPECT_FALSE(view::DecodeBase64Word("YWJjZ", out));
  EXPECT_EQ(out, "kept");
}

TEST(QuotedPrintable, DecodesPairsSoftBreaksAndKeepsAStrayEquals) {
  const struct {
    const char* line;
    const char* bytes;
    bool soft;
  } cases[] = {
      {"caf=C3=A9", "caf\xc3\xa9", false}, {"lower =c3=a9", "lower \xc3\xa9", false},
      {"1+1=3D2", "1+1=2", false},         {"long line=", "long line", true},
      {"padded   \t", "padded", false},    {"soft after padding=  ", "soft after padding", true},
      {"a=ZZ=4", "a=ZZ=4", false},         {"=", "", true},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(view::DecodeQuotedPrintableLine(c.line, out), c.soft) << c.line;
    EXPECT_EQ(out, c.bytes) << c.line;
  }
}

TEST(QWord, UnderscoreIsASpaceAndAStrayEqualsBreaksTheWord) {
  std::string out;
  EXPECT_TRUE(view::DecodeQWord("caf=C3=A9_au_lait", out));
  EXPECT_EQ(out, "caf\xc3\xa9 au lait");
  out = "kept";
  EXPECT_FALSE(view::DecodeQWord("a=4", out));
  EXPECT_EQ(out, "kept");
}

TEST(Base64DecodedSize, CountsShortGroups) {
  EXPECT_EQ(view::Base64DecodedSize(0), 0u);
  EXPECT_EQ(view::Base64DecodedSize(4), 3u);
  EXPECT_EQ(view::Base64DecodedSize(6), 4u);
  EXPECT_EQ(view::Base64DecodedSize(7), 5u);
}

}  // namespace
