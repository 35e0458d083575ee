// Content transfer encodings (RFC 2045, 6) and the two encodings of
// encoded words (RFC 2047, 4): base64 and quoted-printable.
#pragma once

#include <string>
#include <string_view>

namespace view {

// Base64 of a body, fed line by line. Spaces, tabs and CRs in a line are
// skipped; a group of four characters may run over a line end; padding ends
// a group, and another may follow.
class Base64Lines {
 public:
  // Appends the bytes of |line| to |out|. False, appending nothing, when the
  // line holds a character that base64 has not: the line is not base64.
  bool Line(std::string_view line, std::string& out);

  // Appends the bytes of a group that the last line left short, unpadded.
  void End(std::string& out);

 private:
  unsigned m_bits = 0;  // the characters of the group so far, 6 bits each
  int m_count = 0;      // how many
};

// Whether |c| is one of base64's 64 characters (padding is not).
bool IsBase64Alphabet(char c);

// The byte that the two hex digits (either case) at the start of |text|
// write, or -1.
int HexByte(std::string_view text);

// Appends the bytes of the B encoding of an encoded word; false, appending
// nothing, when |text| is not base64 (a character outside the alphabet, or a
// length that leaves a lone character).
bool DecodeBase64Word(std::string_view text, std::string& out);

// Appends the bytes of one quoted-printable line: =XX as the byte XX (hex
// in either case), trailing spaces and tabs dropped, an '=' that starts no
// such pair kept as it is. True when the line ends in '=', a soft line
// break: the next line continues it.
bool DecodeQuotedPrintableLine(std::string_view line, std::string& out);

// Appends the bytes of the Q encoding of an encoded word: '_' is a space,
// =XX the byte XX. False, appending nothing, when an '=' starts no pair.
bool DecodeQWord(std::string_view text, std::string& out);

// The bytes that a base64 body of |characters| alphabet characters (padding
// excluded) holds.
constexpr std::size_t Base64DecodedSize(std::size_t characters) {
  return characters / 4 * 3 + (characters % 4 == 0 ? 0 : characters % 4 - 1);
}

}  // namespace view
