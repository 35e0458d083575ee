// UTF-8: the check of a text that says it is UTF-8, and the decoding that
// makes every byte string valid UTF-8, each broken sequence one U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace view {

// Whether |bytes| are valid UTF-8 from start to end (shortest forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends |bytes| decoded as UTF-8, each invalid sequence as U+FFFD; returns
// how many bytes at the end were left out as the start of a character cut
// off (0 when |final|).
std::size_t AppendUtf8(std::string_view bytes, bool final, std::string& utf8);

// Appends the UTF-8 of the code point |c|.
void AppendCodePoint(char32_t c, std::string& utf8);

}  // namespace view
