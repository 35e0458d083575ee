// ASCII in byte strings: the scan for bytes above 0x7F, and case folding
// that leaves every other byte alone (std::tolower follows the C locale,
// and takes no plain char).
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Where the run of ASCII bytes that starts at |from| ends: the index of the
// first byte above 0x7F, or the size of |bytes|. Checked sixty-four and
// eight bytes at a time, as a body can be many megabytes of mostly ASCII.
std::size_t AsciiEnd(std::string_view bytes, std::size_t from = 0);

// Whether no byte of |bytes| is above 0x7F.
inline bool IsAscii(std::string_view bytes) { return AsciiEnd(bytes) == bytes.size(); }

constexpr char AsciiToUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiToLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether |a| and |b| are the same bytes but for the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace platform
