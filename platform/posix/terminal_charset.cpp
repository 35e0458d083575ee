// The terminal's character set. When standard output is a terminal whose
// locale names a character set other than Shift_JIS (UTF-8, EUC-JP, ...),
// what the program writes is converted from code page 932 with iconv; when
// standard input is such a terminal too, typed lines are converted to code
// page 932; the names of files in them are opened by the bytes typed. No locale (C or POSIX), a
// Shift_JIS locale, or the variable TESSAVAR_SJIS_TERMINAL (a terminal that takes Shift_JIS
// although the locale says otherwise, such as luit's) keep the bytes as they are.
// What the locale's character set is, iconv is asked (names of one set are
// many: "UTF-8", "utf8", "SJIS", "Shift_JIS", "ANSI_X3.4-1968", ...).
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../ascii.h"
#include "../console.h"
#include "../console_charset.h"
#include "../interrupt.h"
#include "../platform.h"
#include "../text_encoder.h"
#include "iconv_converter.h"

namespace platform {

namespace {

constexpr char kShiftJis[] = "CP932";
constexpr char kUnicode[] = "UTF-32LE";

// Whether iconv reads |bytes| of |codeset| as the UTF-8 |utf8|.
bool Reads(const std::string& codeset, std::string_view bytes, std::string_view utf8) {
  IconvConverter converter;
  std::string read;
  return converter.Open("UTF-8", codeset) && converter.Convert(bytes, read) == 0 && read == utf8;
}

// Whether iconv writes the UTF-8 |utf8| in |codeset|.
bool Writes(const std::string& codeset, std::string_view utf8) {
  IconvConverter converter;
  std::string written;
  return converter.Open(codeset, "UTF-8") && converter.Convert(utf8, written) == 0;
}

enum class LocaleSet {
  kNone,      // no character set chosen: the C and POSIX locales' ASCII
  kShiftJis,  // Shift_JIS by any of its names
  kUtf8,      // UTF-8 by any of its names
  kOther,     // another, or one that iconv does not know
};

LocaleSet KindOf(const std::string& codeset) {
  if (codeset.empty()) return LocaleSet::kNone;
  // A half-width katakana and a kanji, which only Shift_JIS writes so.
  if (Reads(codeset, "\xb6\x93\xfa", "\xef\xbd\xb6\xe6\x97\xa5")) return LocaleSet::kShiftJis;
  if (Reads(codeset, "\xc3\xa9\xe6\x97\xa5", "\xc3\xa9\xe6\x97\xa5")) return LocaleSet::kUtf8;
  // ASCII, as ANSI_X3.4-1968, has ASCII and nothing more: neither a no-break
  // space nor an ideographic one, one of which every other set has.
  if (Writes(codeset, "a") && !Writes(codeset, "\xc2\xa0") && !Writes(codeset, "\xe3\x80\x80"))
    return LocaleSet::kNone;
  return LocaleSet::kOther;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set, as setlocale reads them.
const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// The character set of the locale that the environment chooses. That locale
// is the program's own only while its character set is read: everywhere else
// the C library treats bytes as in the C locale, as it always has. A locale
// that is named but not installed still names its character set (a UTF-8
// terminal logged in to a machine that lacks its locale): its name is taken
// from after the '.'.
std::string LocaleCodeset() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");
    return codeset;
  }
  const char* name = LocaleName();
  const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
  if (dot == nullptr) return std::string();
  std::string codeset = dot + 1;
  return codeset.substr(0, codeset.find('@'));
}

bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xfc && c != 0x7f; }

// A lead byte with a byte that can follow it: one character, or one that
// code page 932 leaves unassigned.
bool StartsWithPair(std::string_view bytes) {
  return bytes.size() >= 2 && IsShiftJisLeadByte(static_cast<unsigned char>(bytes[0])) &&
         IsTrailByte(static_cast<unsigned char>(bytes[1]));
}

// The locale's character set, found once.
struct LocaleCharset {
  std::string codeset;
  LocaleSet set;
};

const LocaleCharset& TheLocaleCharset() {
  static const LocaleCharset charset = [] {
    std::string codeset = LocaleCodeset();
    const LocaleSet set = KindOf(codeset);
    return LocaleCharset{std::move(codeset), set};
  }();
  return charset;
}

bool ShiftJisTerminalAsked() {
  const char* sjisTerminal = std::getenv("TESSAVAR_SJIS_TERMINAL");
  return sjisTerminal != nullptr && *sjisTerminal != '\0';
}

// The terminal on standard output and standard input, as found at start.
class Terminal final {
 public:
  Terminal() {
    if (::isatty(STDOUT_FILENO) != 1) return;
    const LocaleCharset& locale = TheLocaleCharset();
    if (!ShiftJisTerminalAsked() && locale.set != LocaleSet::kShiftJis &&
        locale.set != LocaleSet::kNone)
      OpenConversions(locale.codeset);
    m_typedConverts = m_converts && ::isatty(STDIN_FILENO) == 1;
  }

  bool Write(std::string_view text, std::string_view end, WriteBytes write) {
    if (!m_converts || (m_asciiPasses && IsAscii(text))) return false;
    while (text.size() > kConvertedBlockBytes) {
      FromShiftJis(text.substr(0, kConvertedBlockBytes));
      text.remove_prefix(kConvertedBlockBytes);
      Flush(write);
    }
    FromShiftJis(text);
    FromShiftJis(end);
    EndCutCharacter();
    Flush(write);
    return true;
  }

  bool TypedConverts() const { return m_typedConverts; }

  // The typed |line| in code page 932. False when a character of it has no
  // place there; each such character is then a '?'.
  bool TypedToShiftJis(std::string& line) {
    std::string unicode;
    std::string_view in = line;
    bool whole = true;
    for (int error; (error = m_typedToUnicode.Convert(in, unicode)) != 0;) {
      // A byte with no meaning in the terminal's character set, or the start
      // of a character that the line's end cuts, is one that code page 932
      // cannot write.
      whole = false;
      unicode.append("?\0\0\0", 4);
      if (error != EILSEQ) break;
      in.remove_prefix(1);
    }
    m_typedToUnicode.Reset();
    std::string sjis;
    std::string_view characters = unicode;
    for (int error; (error = m_unicodeToShiftJis.Convert(characters, sjis)) != 0;) {
      if (error != EILSEQ) break;
      whole = false;
      sjis += '?';
      characters.remove_prefix(4);
    }
    m_unicodeToShiftJis.Reset();
    line = sjis;
    return whole;
  }

  // |line| less a character that its end cuts off.
  void DropCutCharacter(std::string& line) {
    std::string unicode;
    std::string_view in = line;
    for (int error; (error = m_typedToUnicode.Convert(in, unicode)) != 0;) {
      if (error != EILSEQ) {
        line.resize(line.size() - in.size());
        break;
      }
      in.remove_prefix(1);
    }
    m_typedToUnicode.Reset();
  }

 private:
  void OpenConversions(const std::string& codeset) {
    if (!m_fromShiftJis.Open(codeset, kShiftJis) || !m_typedToUnicode.Open(kUnicode, codeset) ||
        !m_unicodeToShiftJis.Open(kShiftJis, kUnicode))
      return;
    m_converts = true;
    // U+FFFD where the character set has it.
    IconvConverter replacement;
    std::string_view in("\xfd\xff\x00\x00", 4);
    m_replacement.clear();
    if (!replacement.Open(codeset, kUnicode) || replacement.Convert(in, m_replacement) != 0)
      m_replacement = "?";
    // Where ASCII is ASCII in the terminal's set, ASCII text needs nothing.
    std::string printable;
    for (char c = ' '; c <= '~'; ++c) printable += c;
    std::string_view ascii = printable;
    std::string same;
    m_asciiPasses = m_fromShiftJis.Convert(ascii, same) == 0 && same == printable;
  }

  void FromShiftJis(std::string_view bytes) {
    std::string joined;
    if (!m_cut.empty() && !bytes.empty()) {
      // The character whose first byte ended the previous block.
      joined = m_cut + std::string(bytes);
      m_cut.clear();
      bytes = joined;
    }
    while (!bytes.empty()) {
      const int error = m_fromShiftJis.Convert(bytes, m_out);
      if (error == EINVAL) {
        m_cut = std::string(bytes);
        return;
      }
      if (error != EILSEQ) return;
      // A byte with no meaning, or a character that the terminal's set
      // lacks: one replacement, and on with the rest.
      m_out += m_replacement;
      bytes.remove_prefix(StartsWithPair(bytes) ? 2 : 1);
    }
  }

  // A first byte left over at a line end is a broken character.
  void EndCutCharacter() {
    if (m_cut.empty()) return;
    m_out += m_replacement;
    m_cut.clear();
    m_fromShiftJis.Reset();
  }

  void Flush(WriteBytes write) {
    if (!m_out.empty()) write(m_out);
    m_out.clear();
  }

  bool m_converts = false;       // standard output is a terminal whose set is not Shift_JIS
  bool m_typedConverts = false;  // standard input is that terminal too
  bool m_asciiPasses = false;
  std::string m_replacement = "?";
  IconvConverter m_fromShiftJis;
  IconvConverter m_typedToUnicode;
  IconvConverter m_unicodeToShiftJis;
  std::string m_cut;  // the first byte of a character cut off by a block's end
  std::string m_out;
};

Terminal& TheTerminal() {
  static Terminal terminal;
  return terminal;
}

// The reading view's Unicode text in the terminal's character set, or, with
// the view asked for on a pipe or file, in the locale's.
class UnicodeTerminal {
 public:
  UnicodeTerminal() {
    const bool sjis = ShiftJisTerminalAsked();
    const LocaleCharset& locale = TheLocaleCharset();
    if (!sjis && locale.set == LocaleSet::kUtf8) return;
    // Without a locale, the reader's terminal is the Shift_JIS one it has
    // always written to.
    const bool shiftJis =
        sjis || locale.set == LocaleSet::kShiftJis || locale.set == LocaleSet::kNone;
    m_converts = m_toTerminal.Open(shiftJis ? kShiftJis : locale.codeset, "UTF-8");
    // Where ASCII is ASCII in the terminal's set, ASCII text needs nothing.
    std::string printable;
    for (char c = ' '; c <= '~'; ++c) printable += c;
    std::string_view ascii = printable;
    std::string same;
    m_asciiPasses = m_converts && m_toTerminal.Convert(ascii, same) == 0 && same == printable;
    m_toTerminal.Reset();
  }

  void Write(std::string_view utf8, std::string_view end, WriteBytes write) {
    if (!m_converts) {
      // A line of ordinary length goes out with its end in one write; a
      // long text (a piece of an article) as it is, and then its end.
      if (utf8.size() + end.size() > kConvertedBlockBytes) {
        write(utf8);
        if (!end.empty()) write(end);
        return;
      }
      m_out.assign(utf8);
      m_out.append(end);
      write(m_out);
      return;
    }
    while (!utf8.empty()) {
      const std::size_t size = Utf8BlockSize(utf8);
      Convert(utf8.substr(0, size));
      utf8.remove_prefix(size);
      if (!utf8.empty()) Flush(write);
    }
    m_out.append(end);
    Flush(write);
  }

 private:
  void Convert(std::string_view block) {
    if (!m_converts || (m_asciiPasses && IsAscii(block))) {
      m_out.append(block);
      return;
    }
    while (!block.empty()) {
      const int error = m_toTerminal.Convert(block, m_out);
      if (error == 0) break;
      // A character that the terminal's set lacks, or a cut one.
      m_out += '?';
      block.remove_prefix(1);
      while (!block.empty() && (static_cast<unsigned char>(block[0]) & 0xc0) == 0x80)
        block.remove_prefix(1);
    }
    m_toTerminal.Reset();
  }

  void Flush(WriteBytes write) {
    if (!m_out.empty()) write(m_out);
    m_out.clear();
  }

  bool m_converts = false;
  bool m_asciiPasses = false;
  IconvConverter m_toTerminal;
  std::string m_out;
};

}  // namespace

void WriteUnicodeForReader(std::string_view utf8, std::string_view end, WriteBytes write) {
  static UnicodeTerminal terminal;
  terminal.Write(utf8, end, write);
}

bool StandardOutputReaches() { return ::isatty(STDOUT_FILENO) == 1; }

bool LocaleNamesTerminalCharset() {
  const LocaleSet set = TheLocaleCharset().set;
  return ShiftJisTerminalAsked() ? set == LocaleSet::kShiftJis : set != LocaleSet::kNone;
}

bool WriteForReader(std::string_view text, std::string_view end, WriteBytes write) {
  return TheTerminal().Write(text, end, write);
}

void DropCutCharacter(std::string& line) {
  Terminal& terminal = TheTerminal();
  if (terminal.TypedConverts()) terminal.DropCutCharacter(line);
}

bool TypedLineToShiftJis(std::string& line) {
  Terminal& terminal = TheTerminal();
  return !terminal.TypedConverts() || terminal.TypedToShiftJis(line);
}

bool CommandLineToShiftJis(std::string& argument) { return TypedLineToShiftJis(argument); }

int ReadInputByte(std::FILE* file) {
  for (;;) {
    // A request to end that came before the read began, while the prompt
    // was being written, interrupts no read: its flag is asked first.
    // (Ctrl-C is not: the bytes already typed belong to the line it drops.)
    if (EndRequested()) return EOF;
    const int c = std::fgetc(file);
    if (c != EOF || !std::ferror(file) || errno != EINTR) return c;
    std::clearerr(file);
    if (InterruptRequested()) return kInputInterrupted;
    if (EndRequested()) return EOF;
  }
}

// A file's name is its bytes, whatever the terminal.
std::FILE* OpenNamedFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

std::FILE* OpenTypedName(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

std::string CommandLineAsTyped(const char* argument) { return argument; }

std::string TerminalCharsetName() {
  const LocaleCharset& locale = TheLocaleCharset();
  if (ShiftJisTerminalAsked() || locale.set == LocaleSet::kShiftJis ||
      locale.set == LocaleSet::kNone)
    return kShiftJis;
  if (locale.set == LocaleSet::kUtf8) return "UTF-8";
  return locale.codeset;
}

}  // namespace platform
