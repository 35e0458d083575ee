// Character sets for the reading view: the names MIME gives them, the
// decoders of the sets decoded here (UTF-8, US-ASCII, the ISO-2022-JP
// family) and of the rest by the platform's converters, and the guess of a
// character set for text that names none, as Japanese newsreaders make it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "../platform/text_decoder.h"

namespace view {

// The name in capitals without '-', '_' and spaces, each alias of a set the
// view knows made that set's one name ("CP932" for every name of
// Shift_JIS, "EUCJP", "ISO2022JP", "UTF8", "USASCII", ...), as names are
// compared.
std::string NormalizedCharsetName(std::string_view name);

// The decoder of the character set |name| (any case, as MIME names it), or
// nullptr when neither the view nor the system knows it. What a system
// decoder gives is made valid UTF-8, whatever its module passes.
std::unique_ptr<platform::TextDecoder> OpenTextDecoder(std::string_view name);

// The character set that |bytes| are most likely in:
// - "US-ASCII": no byte above 0x7f and no ISO 2022 designation;
// - "ISO-2022-JP": a designation of the ISO-2022-JP family (ESC $ B,
//   ESC ( I, ESC $ ( D, ...) and no byte above 0x7f;
// - "UTF-8": valid UTF-8;
// - else "EUC-JP" or "Shift_JIS", whichever reads the bytes with fewer
//   broken characters; on a tie EUC-JP when reading them as Shift_JIS gives
//   half-width katakana (which EUC-JP's kana and kanji look like there, and
//   real Shift_JIS text seldom holds), else Shift_JIS.
std::string_view GuessCharset(std::string_view bytes);

// Appends |bytes|, whole text in |charset|, to |utf8| as Unicode, each byte
// that is no character there as U+FFFD. False, appending nothing, when the
// platform does not know the character set. Decoders are kept for the next
// call, so a listing opens each character set once.
bool DecodeCharset(std::string_view charset, std::string_view bytes, std::string& utf8);

// The same for text in the character set GuessCharset finds.
void DecodeGuessed(std::string_view bytes, std::string& utf8);

}  // namespace view
