// The pieces of a long console write on Windows: at most the piece size,
// ending at the last line end within reach, and never inside a double-byte
// character, a surrogate pair or a CR LF.
#include "platform/console_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ConsolePieceSize;
using platform::kConsolePieceBytes;
using platform::kConsolePieceUnits;

TEST(ConsolePiecesTest, TextUpToThePieceSizeIsOnePiece) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, kConsolePieceBytes - 1, kConsolePieceBytes}) {
    EXPECT_EQ(ConsolePieceSize(std::string(size, 'x')), size);
  }
  EXPECT_EQ(ConsolePieceSize(std::wstring(kConsolePieceUnits, L'x')), kConsolePieceUnits);
}

TEST(ConsolePiecesTest, ALongerTextEndsItsPieceAfterTheLastLineEndThatFits) {
  // An LF last in the piece, first beyond it, and one just before the end.
  for (std::size_t lf : {kConsolePieceBytes - 1, kConsolePieceBytes - 2, std::size_t{10}}) {
    std::string text(kConsolePieceBytes + 1, 'x');
    text[lf] = '\n';
    text[kConsolePieceBytes] = '\n';
    EXPECT_EQ(ConsolePieceSize(text), lf + 1) << lf;
  }
  std::wstring wide(kConsolePieceUnits + 1, L'x');
  wide[kConsolePieceUnits - 1] = L'\n';
  EXPECT_EQ(ConsolePieceSize(wide), kConsolePieceUnits);
}

TEST(ConsolePiecesTest, ALineLongerThanAPieceIsCutBetweenCharacters) {
  struct Case {
    std::size_t lead;  // where a double-byte character starts
    std::size_t expected;
  };
  // The character last in the piece, cut by its end, and first in the next;
  // with first bytes at the edges of both of their ranges, and a second
  // byte that is the ASCII backslash.
  const Case cases[] = {{kConsolePieceBytes - 2, kConsolePieceBytes},
                        {kConsolePieceBytes - 1, kConsolePieceBytes - 1},
                        {kConsolePieceBytes, kConsolePieceBytes}};
  for (const char lead : {'\x81', '\x95', '\x9f', '\xe0', '\xef', '\xf0', '\xfc'}) {
    for (const Case& c : cases) {
      std::string text(kConsolePieceBytes + 10, 'x');
      text[c.lead] = lead;
      text[c.lead + 1] = '\x5c';
      EXPECT_EQ(ConsolePieceSize(text), c.expected)
          << c.lead << " " << static_cast<int>(static_cast<unsigned char>(lead));
    }
  }
  // Bytes around those ranges are characters of their own.
  for (const char single : {'\x80', '\xa0', '\xdf', '\xfd'}) {
    std::string text(kConsolePieceBytes + 10, 'x');
    text[kConsolePieceBytes - 1] = single;
    EXPECT_EQ(ConsolePieceSize(text), kConsolePieceBytes)
        << static_cast<int>(static_cast<unsigned char>(single));
  }
  std::string crlf(kConsolePieceBytes + 10, 'x');
  crlf[kConsolePieceBytes - 1] = '\r';
  crlf[kConsolePieceBytes] = '\n';
  EXPECT_EQ(ConsolePieceSize(crlf), kConsolePieceBytes - 1);

  std::wstring wide(kConsolePieceUnits + 10, L'x');
  wide[kConsolePieceUnits - 1] = L'\xd83d';  // a surrogate pair cut by the piece's end
  wide[kConsolePieceUnits] = L'\xde00';
  EXPECT_EQ(ConsolePieceSize(wide), kConsolePieceUnits - 1);
}

TEST(ConsolePiecesTest, PiecesCoverTheTextWithoutLoss) {
  std::string text;
  for (int i = 0; text.size() < 3 * kConsolePieceBytes; ++i)
    text += std::string(i % 700, '\x82') + "\r\n";
  std::string joined;
  for (std::string_view rest = text; !rest.empty();) {
    std::size_t size = ConsolePieceSize(rest);
    ASSERT_GT(size, 0u);
    ASSERT_LE(size, kConsolePieceBytes);
    EXPECT_EQ(rest[size - 1], '\n');
    joined.append(rest.substr(0, size));
    rest.remove_prefix(size);
  }
  EXPECT_EQ(joined, text);
}

}  // namespace
