#include "utf8.h"

#include "../platform/ascii.h"
#include "../platform/text_decoder.h"

namespace view {

namespace {

using platform::AsciiEnd;
using platform::kReplacementCharacter;

bool IsContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the UTF-8 sequence that |lead| starts, and the range its
// second byte must lie in (which rules out overlong forms, surrogates and
// code points above U+10FFFF); 0 when |lead| starts none.
std::size_t SequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) {
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    return 3;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    return 4;
  }
  return 0;
}

// Whether a common three-byte character (kana, kanji: a first byte of E1 to
// EC, which no overlong form or surrogate has) starts at |i|: checked
// without the general rules.
bool IsCommonThreeBytes(std::string_view bytes, std::size_t i) {
  if (i + 3 > bytes.size()) return false;
  const unsigned char lead = static_cast<unsigned char>(bytes[i]);
  return lead >= 0xe1 && lead <= 0xec && IsContinuation(static_cast<unsigned char>(bytes[i + 1])) &&
         IsContinuation(static_cast<unsigned char>(bytes[i + 2]));
}

// How many bytes of the character at the start of |bytes| are valid: its
// length when whole, less when it is broken or cut off.
std::size_t ValidPrefix(std::string_view bytes, std::size_t& length) {
  unsigned char low, high;
  length = SequenceLength(static_cast<unsigned char>(bytes[0]), low, high);
  if (length == 0) return 0;
  std::size_t valid = 1;
  while (valid < length && valid < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[valid]);
    if (valid == 1 ? (c < low || c > high) : !IsContinuation(c)) break;
    ++valid;
  }
  return valid;
}

}  // namespace

void AppendCodePoint(char32_t c, std::string& utf8) {
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xc0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xe0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    utf8 += static_cast<char>(0xf0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::size_t AppendUtf8(std::string_view bytes, bool final, std::string& utf8) {
  std::size_t i = 0;
  std::size_t copied = 0;  // bytes before i not yet appended
  while ((i = AsciiEnd(bytes, i)) < bytes.size()) {
    if (IsCommonThreeBytes(bytes, i)) {
      i += 3;
      continue;
    }
    std::size_t length;
    const std::size_t valid = ValidPrefix(bytes.substr(i), length);
    if (length != 0 && valid == length) {
      i += length;
      continue;
    }
    utf8.append(bytes.substr(copied, i - copied));
    if (!final && i + valid == bytes.size()) return valid;  // cut off, not broken
    utf8.append(kReplacementCharacter);
    i += valid == 0 ? 1 : valid;
    copied = i;
  }
  utf8.append(bytes.substr(copied));
  return 0;
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      // One ASCII byte between characters (a space, a line end) is common
      // in Japanese text: a run is looked for only after a second.
      ++i;
      if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) i = AsciiEnd(bytes, i);
      continue;
    }
    if (IsCommonThreeBytes(bytes, i)) {
      i += 3;
      continue;
    }
    std::size_t length;
    if (ValidPrefix(bytes.substr(i), length) != length || length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace view
