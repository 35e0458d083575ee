// Text in a named character set made Unicode (UTF-8), for the reading view.
// UTF-8, US-ASCII and ISO-2022-JP are decoded here on every system; the rest
// by the system's own converter: iconv on POSIX, MultiByteToWideChar on
// Windows. ISO-2022-JP's JIS X 0208 pairs are decoded through code page 932,
// so that the extension rows that Windows software sends in it (code page
// 50220: circled numbers such as U+2460, U+3231 and the like in row 13, the
// IBM rows 89 to 92) show as the characters they are; glibc's ISO-2022-JP
// decoders reject those rows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "iso2022_runs.h"

namespace platform {

// The UTF-8 of U+FFFD, which stands for each byte sequence that is no
// character in the text's character set.
constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";

// The conversion of one character set, fed in pieces of any size: a
// character cut off at the end of a piece is kept back for the next.
// The start of a character that the end of one piece of text cut off, held
// for the next piece.
class HeldCharacterStart {
 public:
  // |bytes| with the held start before them, joined in |joined| when there
  // is one; nothing is held afterwards.
  std::string_view Before(std::string_view bytes, std::string& joined) {
    if (m_bytes.empty()) return bytes;
    joined.swap(m_bytes);
    m_bytes.clear();
    joined.append(bytes);
    return joined;
  }
  void Hold(std::string_view start) { m_bytes.assign(start); }
  // At the end of the text a held start is a broken character.
  void Finish(std::string& utf8) {
    if (!m_bytes.empty()) utf8.append(kReplacementCharacter);
    m_bytes.clear();
  }

 private:
  std::string m_bytes;
};

class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  // Appends the characters of |bytes| to |utf8|.
  virtual void Feed(std::string_view bytes, std::string& utf8) = 0;
  // The end of the text: a character kept back is a broken one (U+FFFD),
  // and the next text starts in the initial state.
  virtual void Finish(std::string& utf8) = 0;
};

// The decoder of the character set |name| (any case, as MIME names it), or
// nullptr when the system does not know it.
std::unique_ptr<TextDecoder> OpenTextDecoder(std::string_view name);

// The name in capitals without '-', '_' and spaces, as names are compared.
std::string NormalizedCharsetName(std::string_view name);

// Whether |bytes| are valid UTF-8 from start to end (shortest forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends |bytes| decoded as UTF-8, each invalid sequence as U+FFFD; returns
// how many bytes at the end were left out as the start of a character cut
// off (0 when |final|).
std::size_t AppendUtf8(std::string_view bytes, bool final, std::string& utf8);

// Appends the UTF-8 of the code point |c|.
void AppendCodePoint(char32_t c, std::string& utf8);

// A system decoder (posix/text_decoder.cpp, windows/text_decoder.cpp) for a
// character set that is none of the ones decoded here, by its normalized
// and its own name; nullptr when the system does not know it.
std::unique_ptr<TextDecoder> OpenSystemDecoder(const std::string& normalized,
                                               const std::string& name);

}  // namespace platform
