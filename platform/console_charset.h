// Standard output as a person reads it. Where standard output is a terminal
// or a console, the text goes out in the console's own character set; pipes
// and files get the bytes unchanged. The conversion lives in
// posix/terminal_charset.cpp and windows/console_charset.cpp. (ISO-2022-JP
// runs in the reader's text are the shell's to decode, through the reading
// view, before they reach the console as Unicode.)
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Text for a person is converted this many bytes at a time, and what each
// block gives goes out before the next.
constexpr std::size_t kConvertedBlockBytes = 32 * 1024;

// Whether |c| is the first of the two bytes of a code page 932 character.
constexpr bool IsShiftJisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}

// Writes bytes that are ready for standard output.
using WriteBytes = void (*)(std::string_view bytes);

// Writes |text| and |end| to a console that a person reads, converted, and
// returns true. Returns false, having written nothing, when the bytes are to
// go out unchanged: standard output is a pipe or a file, or the text needs
// nothing done to it. Either way the console is back in Shift_JIS after it.
bool WriteForReader(std::string_view text, std::string_view end, WriteBytes write);

// Writes the Unicode |utf8| and |end| in the character set of the reader's
// console (console.h, WriteUnicodeLine), converted a block at a time.
void WriteUnicodeForReader(std::string_view utf8, std::string_view end, WriteBytes write);

// While one lives, what WriteForReader and WriteUnicodeForReader would show
// on a Windows console goes to their |write| instead, in the character set
// that lines typed there are read in, for the console's line editor to show
// itself. (A POSIX terminal gets its bytes through |write| always.)
class KeepShownText {
 public:
  KeepShownText() : m_saved(s_keeping) { s_keeping = true; }
  ~KeepShownText() { s_keeping = m_saved; }
  KeepShownText(const KeepShownText&) = delete;
  KeepShownText& operator=(const KeepShownText&) = delete;

  static bool Keeping() { return s_keeping; }

 private:
  static inline bool s_keeping = false;
  bool m_saved;
};

// Whether standard output is a terminal or a console.
bool StandardOutputReaches();

// Whether the character set of the locale that the environment names is the
// terminal's (POSIX): not where there is none (the C locale, whose terminal
// is taken as Shift_JIS) or where TESSAVAR_SJIS_TERMINAL says otherwise.
bool LocaleNamesTerminalCharset();

// How much of |utf8| a block of at most kConvertedBlockBytes takes, never
// cutting a character: all of it when it fits.
std::size_t Utf8BlockSize(std::string_view utf8);

}  // namespace platform
