// The article written for the wire: ISO-2022-JP runs, encoded words at
// their bounds, folding, dot-stuffing, and the fall-back to UTF-8.
#include "view/compose_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/encoded_words.h"
#include "view/transfer.h"
#include "view/utf8.h"

namespace {

using view::ComposeCharset;

// The kanji 日 repeated |n| times, as UTF-8.
std::string Kanji(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += u8"日";
  return text;
}

std::vector<std::string> Lines(const std::string& folded) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = folded.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(folded.substr(from, end - from));
  lines.push_back(folded.substr(from));
  return lines;
}

// The payload bytes of each encoded word of |folded|, in order.
std::vector<std::string> WordBytes(const std::string& folded) {
  std::vector<std::string> words;
  for (std::size_t at = 0; (at = folded.find("=?", at)) != std::string::npos;) {
    const std::size_t b = folded.find("?B?", at);
    const std::size_t end = folded.find("?=", b + 3);
    std::string bytes;
    EXPECT_TRUE(view::DecodeBase64Word(folded.substr(b + 3, end - b - 3), bytes));
    words.push_back(bytes);
    at = end + 2;
  }
  return words;
}

std::string Decoded(const std::string& folded) {
  std::string unfolded;
  for (const std::string& line : Lines(folded)) unfolded += line;
  std::string utf8;
  view::DecodeHeaderText(unfolded.substr(unfolded.find(':') + 2), utf8);
  return utf8;
}

TEST(ComposeEncoding, Iso2022JpRunsEndInAscii) {
  const struct {
    std::string utf8;
    std::string wire;
  } cases[] = {
      {"plain", "plain"},
      {u8"日本語", "\x1b$BF|K\\8l\x1b(B"},
      {u8"abc日本def", "abc\x1b$BF|K\\\x1b(Bdef"},
      {u8"日a本", "\x1b$BF|\x1b(Ba\x1b$BK\\\x1b(B"},
      // JIS X 0201 Roman for the yen sign and the overline, then ASCII.
      {u8"¥100", "\x1b(J\x5c\x1b(B100"},
      {u8"‾日", "\x1b(J\x7e\x1b$BF|\x1b(B"},
      // Row 2 of JIS X 0208, and the full-width tilde of code page 932.
      {u8"∵～", "\x1b$B\x22\x68\x21\x41\x1b(B"},
      // An escape byte typed in the text starts no designation.
      {"a\x1b$Bb", "a?$Bb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view::Iso2022JpLine(c.utf8), c.wire) << c.utf8;
    EXPECT_TRUE(view::FitsIso2022Jp(c.utf8)) << c.utf8;
  }
}

TEST(ComposeEncoding, CharactersOutsideJisX0208DoNotFit) {
  for (const char* text : {u8"①", u8"㈱", u8"😀", u8"ｶ", u8"Ⅰ", u8"é", u8"髙", u8"日本①"}) {
    EXPECT_FALSE(view::FitsIso2022Jp(text)) << text;
  }
  EXPECT_EQ(view::ChooseCharset({"abc", "def"}), ComposeCharset::kUsAscii);
  EXPECT_EQ(view::ChooseCharset({"abc", u8"日本"}), ComposeCharset::kIso2022Jp);
  EXPECT_EQ(view::ChooseCharset({u8"日本", u8"①"}), ComposeCharset::kUtf8);
  EXPECT_EQ(view::ChooseCharset({u8"😀", "abc"}), ComposeCharset::kUtf8);
}

TEST(ComposeEncoding, HeaderFieldsOfAsciiStayAsTheyAre) {
  EXPECT_EQ(view::EncodeHeaderField("Subject", "Re: hello  world", ComposeCharset::kIso2022Jp),
            "Subject: Re: hello  world");
  EXPECT_EQ(view::EncodeHeaderField("Subject", u8"Re: テスト です ok", ComposeCharset::kIso2022Jp),
            "Subject: Re: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhCIBskQiRHJDkbKEI=?= ok");
  EXPECT_EQ(view::EncodeHeaderField("From", u8"山田 <y@example.jp>", ComposeCharset::kUtf8),
            "From: =?UTF-8?B?5bGx55Sw?= <y@example.jp>");
}

// On a continuation line a word may take 75 characters: 18 kanji make an
// ISO-2022-JP word of 74 (3 + 36 + 3 bytes), 19 one of 78; 15 kanji make a
// UTF-8 word of 72, 16 one of 76.
TEST(ComposeEncoding, EncodedWordsAtTheirBound) {
  const std::string filler(70, 'x');
  const struct {
    ComposeCharset charset;
    std::size_t kanji;
    std::vector<std::size_t> wordLengths;
  } cases[] = {
      {ComposeCharset::kIso2022Jp, 18, {74}},
      {ComposeCharset::kIso2022Jp, 19, {74, 30}},
      {ComposeCharset::kUtf8, 15, {72}},
      {ComposeCharset::kUtf8, 16, {72, 16}},
  };
  for (const auto& c : cases) {
    const std::string folded =
        view::EncodeHeaderField("Subject", filler + " " + Kanji(c.kanji), c.charset);
    const std::vector<std::string> lines = Lines(folded);
    ASSERT_EQ(lines.size(), 1 + c.wordLengths.size()) << folded;
    EXPECT_EQ(lines[0], "Subject: " + filler);
    for (std::size_t i = 0; i < c.wordLengths.size(); ++i) {
      EXPECT_EQ(lines[i + 1][0], ' ');
      EXPECT_EQ(lines[i + 1].size(), c.wordLengths[i] + 1) << lines[i + 1];
    }
    EXPECT_EQ(Decoded(folded), filler + " " + Kanji(c.kanji));
  }
}

// On the first line the word gets what the line leaves of 76: "Keywords: "
// leaves 66, which 15 kanji take (3 + 30 + 3 bytes: a word of 66); a name
// one longer leaves 65, and one shorter 67.
TEST(ComposeEncoding, FirstWordFillsItsLineToTheBound) {
  const struct {
    const char* name;
    std::vector<std::size_t> lineLengths;
  } cases[] = {
      {"Keywords", {76}},
      {"Keyword", {75}},
      {"Keywords1", {73, 35}},
  };
  for (const auto& c : cases) {
    const std::string folded =
        view::EncodeHeaderField(c.name, Kanji(15), ComposeCharset::kIso2022Jp);
    std::vector<std::size_t> lengths;
    for (const std::string& line : Lines(folded)) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.lineLengths) << folded;
    EXPECT_EQ(Decoded(folded), Kanji(15));
  }
}

// Whatever the length, no line passes 76, no word 75, every ISO-2022-JP
// word is back in ASCII at its end, no character is split, and the text
// reads back as written.
TEST(ComposeEncoding, LongFieldsFoldIntoWholeWords) {
  for (ComposeCharset charset : {ComposeCharset::kIso2022Jp, ComposeCharset::kUtf8}) {
    for (std::size_t n = 1; n <= 80; ++n) {
      const std::string value = Kanji(n) + u8" あ" + "b";
      const std::string folded = view::EncodeHeaderField("Subject", value, charset);
      for (const std::string& line : Lines(folded)) EXPECT_LE(line.size(), 76u) << folded;
      for (const std::string& bytes : WordBytes(folded)) {
        if (charset == ComposeCharset::kIso2022Jp) {
          const std::size_t lastEscape = bytes.rfind('\x1b');
          ASSERT_NE(lastEscape, std::string::npos);
          EXPECT_EQ(bytes.substr(lastEscape, 3), "\x1b(B");
        } else {
          EXPECT_TRUE(view::IsValidUtf8(bytes));
        }
      }
      EXPECT_EQ(Decoded(folded), value) << folded;
    }
  }
}

TEST(ComposeEncoding, LongAsciiFieldsFoldAt78) {
  // "References: " and identifiers of 33 and 32 characters make 78; one
  // more character folds the second.
  const std::string first = "<" + std::string(31, 'a') + ">";
  for (std::size_t length : {32u, 33u}) {
    const std::string second = "<" + std::string(length - 2, 'b') + ">";
    EXPECT_EQ(view::EncodeHeaderField("References", first + " " + second, ComposeCharset::kUsAscii),
              "References: " + first + (length == 32 ? " " : "\r\n ") + second);
  }
  // A word longer than a line stays whole.
  const std::string word(100, 'w');
  EXPECT_EQ(view::EncodeHeaderField("X", word + " y", ComposeCharset::kUsAscii),
            "X: " + word + "\r\n y");
}

TEST(ComposeEncoding, ArticleInIso2022Jp) {
  const std::string article =
      view::EncodeArticle({{"Newsgroups", "fj.test"}, {"Subject", u8"テスト"}},
                          u8"日本\n.dot\n..two\n.\n\nend\n", ComposeCharset::kIso2022Jp);
  EXPECT_EQ(article,
            "Newsgroups: fj.test\r\n"
            "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "\x1b$BF|K\\\x1b(B\r\n"
            ".dot\r\n"
            "..two\r\n"
            ".\r\n"
            "\r\n"
            "end\r\n");
  for (char c : article) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << article;
}

TEST(ComposeEncoding, ArticleInUtf8) {
  EXPECT_EQ(view::EncodeArticle({{"Subject", u8"①"}}, u8"①\r\nx", ComposeCharset::kUtf8),
            "Subject: =?UTF-8?B?4pGg?=\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "\xe2\x91\xa0\r\n"
            "x\r\n");
}

}  // namespace
