#include "controls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace view {

namespace {

// The bytes that may need showing: C0 controls, DEL, and the first byte
// (0xC2) of a C1 control in UTF-8. With |lineFeeds| LF is not one of them.
struct SpecialBytes {
  bool special[2][256];
  constexpr SpecialBytes() : special() {
    for (int feeds = 0; feeds < 2; ++feeds) {
      for (int c = 0; c < 256; ++c) special[feeds][c] = c < 0x20 || c == 0x7f || c == 0xc2;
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
// 0x7F or 0xC2.
constexpr bool MayHoldSpecial(std::uint64_t word) {
  return ((word - 0x20 * kOnes) & ~word & kHighBits) != 0 || HasZeroByte(word ^ (0x7f * kOnes)) ||
         HasZeroByte(word ^ (0xc2 * kOnes));
}

// The first byte at or after |from| that may need showing; eight bytes at a
// time where none of them can.
std::size_t NextSpecial(std::string_view text, std::size_t from, bool lineFeeds) {
  const bool* special = kSpecial.special[lineFeeds ? 1 : 0];
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = from;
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

void AppendVisible(std::string_view utf8, std::string& out, bool lineFeeds) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t special = NextSpecial(utf8, i, lineFeeds);
    out.append(utf8.substr(i, special - i));
    if (special == utf8.size()) break;
    const unsigned char c = static_cast<unsigned char>(utf8[special]);
    i = special + 1;
    if (c == 0xc2) {
      const unsigned char next = i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0;
      if (next >= 0x80 && next <= 0x9f) {
        out.append("<U+00");
        out += kHex[next >> 4];
        out += kHex[next & 0xf];
        out += '>';
        ++i;
      } else {
        out += static_cast<char>(c);
      }
    } else {
      out += '^';
      out += c == 0x7f ? '?' : static_cast<char>(c + 0x40);
    }
  }
}

}  // namespace view
