#include "controls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

namespace view {

namespace {

// The bytes that may need showing: C0 controls, DEL, the first byte (0xC2)
// of a C1 control in UTF-8 and the first byte (0xE2) of a direction or
// separator character. With |lineFeeds| LF is not one of them.
struct SpecialBytes {
  bool special[2][256];
  constexpr SpecialBytes() : special() {
    for (int feeds = 0; feeds < 2; ++feeds) {
      for (int c = 0; c < 256; ++c) {
        special[feeds][c] = c < 0x20 || c == 0x7f || c == 0xc2 || c == 0xe2;
      }
      special[feeds][static_cast<int>('\t')] = false;
    }
    special[1][static_cast<int>('\n')] = false;
  }
};

constexpr SpecialBytes kSpecial;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether one of the eight bytes of |word| is 0.
constexpr bool HasZeroByte(std::uint64_t word) { return ((word - kOnes) & ~word & kHighBits) != 0; }

// Whether one of the eight bytes of |word| may need showing: below 0x20,
// 0x7F, 0xC2 or 0xE2.
constexpr bool MayHoldSpecial(std::uint64_t word) {
  return ((word - 0x20 * kOnes) & ~word & kHighBits) != 0 || HasZeroByte(word ^ (0x7f * kOnes)) ||
         HasZeroByte(word ^ (0xc2 * kOnes)) || HasZeroByte(word ^ (0xe2 * kOnes));
}

#if defined(__SSE2__) && defined(__GNUC__)
// Sixteen bytes at a time: a mask of those below 0x20, 0x7F, 0xC2 or 0xE2
// (TAB and LF among them, which the caller looks at byte by byte).
inline unsigned SpecialMask(const unsigned char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  const __m128i del = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f));
  const __m128i c2 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xc2)));
  const __m128i e2 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xe2)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(controls, del), _mm_or_si128(c2, e2))));
}
#endif

// The first byte at or after |from| that may need showing; sixteen or
// eight bytes at a time where none of them can.
std::size_t NextSpecial(std::string_view text, std::size_t from, bool lineFeeds) {
  const bool* special = kSpecial.special[lineFeeds ? 1 : 0];
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = from;
#if defined(__SSE2__) && defined(__GNUC__)
  for (; i + 16 <= text.size(); i += 16) {
    for (unsigned mask = SpecialMask(bytes + i); mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (special[bytes[at]]) return at;
    }
  }
#endif
  for (;;) {
    while (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (MayHoldSpecial(word)) break;
      i += 8;
    }
    const std::size_t end = std::min(i + 8, text.size());
    for (; i < end; ++i) {
      if (special[bytes[i]]) return i;
    }
    if (i == text.size()) return i;
  }
}

}  // namespace

namespace {

// The characters after U+2000 that are shown by their number: those that
// turn the direction of the text around them (so that a line reads
// otherwise than it is), and the line and paragraph separators.
bool IsShownFormatCharacter(unsigned codePoint) {
  return codePoint == 0x200e || codePoint == 0x200f ||
         (codePoint >= 0x2028 && codePoint <= 0x202e) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

bool IsContinuationByte(unsigned char c) { return c >= 0x80 && c <= 0xbf; }

// "<U+XXXX>".
void AppendCodePointNumber(unsigned codePoint, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  out.append("<U+");
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 0xf];
  out += '>';
}

// The code point of the UTF-8 character of |length| bytes at utf8[at], or
// 0 when the bytes there are none (cut short, or no continuation bytes).
unsigned CodePointAt(std::string_view utf8, std::size_t at, std::size_t length) {
  if (utf8.size() - at < length) return 0;
  const unsigned char lead = static_cast<unsigned char>(utf8[at]);
  unsigned codePoint = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[at + i]);
    if (!IsContinuationByte(c)) return 0;
    codePoint = (codePoint << 6) | (c & 0x3fu);
  }
  return codePoint;
}

// Appends the special byte at utf8[at] as it is shown: a control, or the
// character it starts when that is a C1 control or one that
// IsShownFormatCharacter names; any other character that it starts goes
// on as it is. Returns where the text after what it appended begins.
std::size_t AppendShownControl(std::string_view utf8, std::size_t at, std::string& out) {
  const unsigned char c = static_cast<unsigned char>(utf8[at]);
  if (c == 0xc2 || c == 0xe2) {
    const std::size_t length = c == 0xc2 ? 2 : 3;
    const unsigned codePoint = CodePointAt(utf8, at, length);
    const bool shown =
        c == 0xc2 ? codePoint >= 0x80 && codePoint <= 0x9f : IsShownFormatCharacter(codePoint);
    if (!shown) {
      out += static_cast<char>(c);
      return at + 1;
    }
    AppendCodePointNumber(codePoint, out);
    return at + length;
  }
  out += '^';
  out += c == 0x7f ? '?' : static_cast<char>(c + 0x40);
  return at + 1;
}

}  // namespace

void AppendVisible(std::string_view utf8, std::string& out, bool lineFeeds) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t special = NextSpecial(utf8, i, lineFeeds);
    out.append(utf8.substr(i, special - i));
    if (special == utf8.size()) break;
    i = AppendShownControl(utf8, special, out);
  }
}

std::size_t AppendVisibleText(std::string_view text, std::string& out, std::size_t fill) {
  std::size_t i = 0;
  while (i < text.size() && out.size() < fill) {
    // The line's text up to its LF, or its CR LF, or the end of the text:
    // the runs between controls copied whole, found eight bytes at a time.
    // The run and its line end go in with one append: the byte that ends
    // the run (its LF, or the CR of its CR LF) is taken along and made the
    // LF.
    for (;;) {
      const std::size_t special = NextSpecial(text, i, false);
      if (special == text.size()) {
        out.append(text.substr(i, special - i));
        out += '\n';
        i = special;
        break;
      }
      const char c = text[special];
      if (c == '\n' || (c == '\r' && (special + 1 == text.size() || text[special + 1] == '\n'))) {
        out.append(text.substr(i, special + 1 - i));
        out.back() = '\n';
        i = std::min(special + (c == '\r' ? 2 : 1), text.size());
        break;
      }
      out.append(text.substr(i, special - i));
      i = AppendShownControl(text, special, out);
    }
  }
  return i;
}

std::size_t AppendVisibleLines(const TextLines& lines, std::size_t from, std::size_t to,
                               std::string& out, std::size_t fill) {
  std::size_t at = from;
  while (at < to && out.size() < fill) {
    const std::string_view asTheyLie = lines.LinesAsTheyLie(at, to, fill - out.size());
    if (!asTheyLie.empty()) {
      at += AppendVisibleText(asTheyLie, out, fill);
      continue;
    }
    AppendVisible(lines.LineAt(at, at), out);
    out += '\n';
  }
  return at;
}

}  // namespace view
