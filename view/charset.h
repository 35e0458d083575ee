// Character sets for the reading view: text in a named character set made
// Unicode (UTF-8) through the platform's conversion, and the guess of a
// character set for text that names none, as Japanese newsreaders make it.
#pragma once

#include <string>
#include <string_view>

namespace view {

// The character set that |bytes| are most likely in:
// - "US-ASCII": no byte above 0x7f and no ISO 2022 designation;
// - "ISO-2022-JP": a designation of JIS X 0208 or katakana (ESC $ B,
//   ESC $ @, ESC ( I) and no byte above 0x7f;
// - "UTF-8": valid UTF-8;
// - else "EUC-JP" or "Shift_JIS", whichever reads the bytes with fewer
//   broken characters; on a tie EUC-JP when reading them as Shift_JIS gives
//   half-width katakana (which EUC-JP's kana and kanji look like there, and
//   real Shift_JIS text seldom holds), else Shift_JIS.
std::string_view GuessCharset(std::string_view bytes);

// Whether no byte of |bytes| is above 0x7f.
bool IsAscii(std::string_view bytes);

// Appends |bytes|, whole text in |charset|, to |utf8| as Unicode, each byte
// that is no character there as U+FFFD. False, appending nothing, when the
// platform does not know the character set. Decoders are kept for the next
// call, so a listing opens each character set once.
bool DecodeCharset(std::string_view charset, std::string_view bytes, std::string& utf8);

// The same for text in the character set GuessCharset finds.
void DecodeGuessed(std::string_view bytes, std::string& utf8);

}  // namespace view
