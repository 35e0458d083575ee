#include "ascii.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t Word(std::string_view bytes, std::size_t at) {
  std::uint64_t word;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

}  // namespace

std::size_t AsciiEnd(std::string_view bytes, std::size_t from) {
  std::size_t i = from;
  // A run of fewer than eight bytes, common between Japanese characters,
  // costs one word; only a longer one is read in blocks.
  if (i + 8 <= bytes.size() && (Word(bytes, i) & kHighBits) == 0) {
    for (i += 8; i + 64 <= bytes.size(); i += 64) {
      std::uint64_t any = 0;
      for (std::size_t k = 0; k < 64; k += 8) any |= Word(bytes, i + k);
      if ((any & kHighBits) != 0) break;
    }
    for (; i + 8 <= bytes.size(); i += 8) {
      if ((Word(bytes, i) & kHighBits) != 0) break;
    }
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  }
  return true;
}

}  // namespace platform
