// The length of a UTF-8 character told by its first byte alone, for code
// that steps over characters it does not check (a converter skipping one it
// cannot write, an encoder cutting a text into characters). The view's
// validation of UTF-8 has rules of its own (view/utf8.h).
#pragma once

#include <cstddef>

namespace platform {

// The length of the UTF-8 character that |lead| starts: 1 for ASCII and for
// a byte that starts none (a continuation byte).
constexpr std::size_t Utf8CharacterLength(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

}  // namespace platform
