// The console's code page on Windows. A console whose output code page is
// not 932 is written in UTF-16 through WriteConsoleW, the text decoded from
// code page 932 by Windows; one whose input code page is not 932 is read
// through ReadConsoleW, and the typed lines made code page 932. Redirected
// handles and a console at 932 get the bytes as they are.
#include "../console_charset.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "../console.h"
#include "../console_pieces.h"
#include "../interrupt.h"
#include "../platform.h"
#include "../terminal_input.h"
#include "../utf8_lead.h"
#include "wide_text.h"

namespace platform {

namespace {

constexpr std::size_t kTypedUnits = 4096;

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

// Whether a console read that gave nothing was broken by Ctrl-C: the read
// reports the operation aborted, or the control handler, which runs on a
// thread of its own, has noted the key already.
bool CtrlCBrokeRead() { return GetLastError() == ERROR_OPERATION_ABORTED || InterruptRequested(); }

// |wide| in code page |codePage|; false when a character has no place there.
bool Narrowed(UINT codePage, std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  const int units = static_cast<int>(wide.size());
  // UTF-8 takes neither flag nor default character.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* usedDefault = utf8 ? nullptr : &defaulted;
  const int size =
      WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, nullptr, usedDefault);
  if (size <= 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  WideCharToMultiByte(codePage, flags, wide.data(), units, &bytes[0], size, nullptr, usedDefault);
  return !defaulted;
}

// The console of standard output and standard input, as found at start.
class Console final {
 public:
  Console() : m_output(GetStdHandle(STD_OUTPUT_HANDLE)), m_input(GetStdHandle(STD_INPUT_HANDLE)) {
    m_reads = IsConsole(m_output);
    m_wide = m_reads && GetConsoleOutputCP() != kShiftJis;
    m_wideInput = IsConsole(m_input) && GetConsoleCP() != kShiftJis;
  }

  bool Write(std::string_view text, std::string_view end, WriteBytes write) {
    if (KeepShownText::Keeping()) {
      if (!m_wideInput) return false;
      KeepTyped(Widened(kShiftJis, std::string(text) + std::string(end)), write);
      return true;
    }
    if (!m_wide) return false;
    while (text.size() > kConvertedBlockBytes) {
      AppendShiftJis(text.substr(0, kConvertedBlockBytes));
      text.remove_prefix(kConvertedBlockBytes);
      Flush(false);
    }
    AppendShiftJis(text);
    EndCutCharacter();
    // The end is the console's CR LF already.
    m_bytes.append(end);
    Flush(true);
    return true;
  }

  bool WideInput() const { return m_wideInput; }
  bool Reads() const { return m_reads; }

  // The reading view's Unicode text: UTF-16 through WriteConsoleW on a
  // console at any code page; elsewhere the console's output code page.
  void WriteUnicode(std::string_view utf8, std::string_view end, WriteBytes write) {
    if (KeepShownText::Keeping()) {
      KeepTyped(Widened(CP_UTF8, std::string(utf8) + std::string(end)), write);
      return;
    }
    while (!utf8.empty() || !end.empty()) {
      const std::size_t size = Utf8BlockSize(utf8);
      std::wstring wide;
      for (wchar_t unit : Widened(CP_UTF8, utf8.substr(0, size))) {
        if (unit == L'\n') wide += L'\r';
        wide += unit;
      }
      utf8.remove_prefix(size);
      if (utf8.empty()) {
        for (char c : end) wide += static_cast<wchar_t>(c);
        end = std::string_view();
      }
      if (m_reads) {
        WriteWide(wide);
        continue;
      }
      std::string bytes;
      Narrowed(UnicodeCodePage(), wide, bytes);
      if (!bytes.empty()) write(bytes);
    }
  }

  // The next byte typed, the console's UTF-16 as UTF-8; EOF at the end,
  // kInputInterrupted when Ctrl-C broke the read.
  int NextTypedByte() {
    while (m_typedAt == m_typed.size()) {
      if (m_inputEnded) return EOF;
      if (!ReadTyped()) return m_inputEnded ? EOF : kInputInterrupted;
    }
    return static_cast<unsigned char>(m_typed[m_typedAt++]);
  }

 private:
  // |wide| to |write| in the character set of the typed lines (NextTypedByte
  // and the console's own at code page 932); a character that code page 932
  // lacks is its default character there.
  void KeepTyped(std::wstring_view wide, WriteBytes write) const {
    std::string bytes;
    Narrowed(m_wideInput ? CP_UTF8 : kShiftJis, wide, bytes);
    if (!bytes.empty()) write(bytes);
  }

  // Reads what the console gives, keeping a lone first half of a surrogate
  // pair for the next read.
  bool ReadTyped() {
    wchar_t units[kTypedUnits];
    DWORD read = 0;
    if (!ReadConsoleW(m_input, units, kTypedUnits, &read, nullptr) || read == 0) {
      m_inputEnded = !CtrlCBrokeRead();
      return false;
    }
    std::wstring wide = m_highSurrogate + std::wstring(units, read);
    m_highSurrogate.clear();
    if (wide.back() >= 0xd800 && wide.back() <= 0xdbff) {
      m_highSurrogate = wide.back();
      wide.pop_back();
    }
    Narrowed(CP_UTF8, wide, m_typed);
    m_typedAt = 0;
    return true;
  }

  // Appends code page 932 text, each LF as CR LF, as the text-mode console
  // wrote it, and notes whether it ends in the first byte of a character.
  void AppendShiftJis(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n') m_bytes += '\r';
      m_bytes += c;
      m_afterLead = !m_afterLead && IsShiftJisLeadByte(static_cast<unsigned char>(c));
    }
  }

  // A first byte with no second at a line end is a broken character.
  void EndCutCharacter() {
    if (!m_afterLead) return;
    m_bytes.back() = '?';
    m_afterLead = false;
  }

  // Writes what the blocks gave; a character cut off by the block's end
  // waits for its second byte.
  void Flush(bool lineEnded) {
    std::string cut;
    if (!lineEnded && m_afterLead) {
      cut = m_bytes.substr(m_bytes.size() - 1);
      m_bytes.pop_back();
    }
    WriteWide(Widened(kShiftJis, m_bytes));
    m_bytes = cut;
  }

  void WriteWide(std::wstring_view text) {
    while (!text.empty()) {
      DWORD written = 0;
      const DWORD size = static_cast<DWORD>(ConsolePieceSize(text));
      if (!WriteConsoleW(m_output, text.data(), size, &written, nullptr) || written == 0) return;
      text.remove_prefix(written);
    }
  }

  // The code page of text for the reading view on a pipe or a file.
  static UINT UnicodeCodePage() {
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetACP();
  }

  HANDLE m_output;
  HANDLE m_input;
  bool m_reads = false;  // standard output is a console
  bool m_wide = false;   // whose output code page is not 932
  bool m_wideInput = false;
  std::string m_bytes;  // code page 932 text not yet written
  bool m_afterLead = false;
  std::string m_typed;
  std::size_t m_typedAt = 0;
  std::wstring m_highSurrogate;
  bool m_inputEnded = false;
};

Console& TheConsole() {
  static Console console;
  return console;
}

// |bytes| of code page |codePage| as code page 932; false when a character
// has no place there.
bool ToShiftJis(UINT codePage, std::string& bytes) {
  std::wstring wide = Widened(codePage, bytes);
  if (wide.empty() && !bytes.empty()) return false;
  // A character beyond the first 65,536, which code page 932 never has, is
  // one character, and so one '?', not the two halves of its pair.
  std::wstring characters;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xd800 && wide[i] <= 0xdbff && i + 1 < wide.size() &&
                      wide[i + 1] >= 0xdc00 && wide[i + 1] <= 0xdfff;
    characters += pair ? L'\xfffd' : wide[i];
    if (pair) ++i;
  }
  wide = characters;
  std::string sjis;
  const bool whole = Narrowed(kShiftJis, wide, sjis);
  bytes = sjis;
  return whole;
}

// How many bytes of the UTF-8 |bytes| are whole characters: all of them,
// less a character that the end cuts off.
std::size_t WholeUtf8Length(std::string_view bytes) {
  std::size_t start = bytes.size();
  // The last character's first byte: at most three continuation bytes back.
  for (int back = 0; start > 0 && back < 4; ++back) {
    const unsigned char c = static_cast<unsigned char>(bytes[--start]);
    if ((c & 0xc0) != 0x80) {
      const std::size_t length = Utf8CharacterLength(c);
      return bytes.size() - start < length ? start : bytes.size();
    }
  }
  return bytes.size();
}

}  // namespace

void WriteUnicodeForReader(std::string_view utf8, std::string_view end, WriteBytes write) {
  TheConsole().WriteUnicode(utf8, end, write);
}

bool StandardOutputReaches() { return TheConsole().Reads(); }

bool WriteForReader(std::string_view text, std::string_view end, WriteBytes write) {
  return TheConsole().Write(text, end, write);
}

int ReadInputByte(std::FILE* file) {
  Console& console = TheConsole();
  if (file == stdin && console.WideInput()) return console.NextTypedByte();
  const int c = std::fgetc(file);
  // A console read ends early, with nothing, when Ctrl-C is pressed; the
  // end of a console's input is the Ctrl-Z byte, which binary mode passes.
  if (c != EOF || file != stdin || !IsTerminal(stdin) || !CtrlCBrokeRead()) return c;
  std::clearerr(file);
  return kInputInterrupted;
}

void DropCutCharacter(std::string& line) {
  if (TheConsole().WideInput()) line.resize(WholeUtf8Length(line));
}

bool TypedLineToShiftJis(std::string& line) {
  return !TheConsole().WideInput() || ToShiftJis(CP_UTF8, line);
}

bool CommandLineToShiftJis(std::string& argument) {
  return GetACP() == kShiftJis || ToShiftJis(CP_ACP, argument);
}

std::FILE* OpenNamedFile(const std::string& name, const char* mode) {
  // The file system's names are UTF-16: the name's own characters, whatever
  // the system's ANSI code page is. Bytes that are no code page 932 text
  // name no file.
  std::wstring wide = Widened(kShiftJis, name, MB_ERR_INVALID_CHARS);
  if (wide.empty()) return nullptr;
  return _wfopen(wide.c_str(), std::wstring(mode, mode + std::strlen(mode)).c_str());
}

// What the reader takes from a console at another code page, and a command
// line at another ANSI code page (CommandLineAsTyped), is UTF-8.
std::FILE* OpenTypedName(const std::string& name, const char* mode) {
  std::wstring wide = Widened(CP_UTF8, name, MB_ERR_INVALID_CHARS);
  if (wide.empty()) return nullptr;
  return _wfopen(wide.c_str(), std::wstring(mode, mode + std::strlen(mode)).c_str());
}

std::string CommandLineAsTyped(const char* argument) {
  std::string utf8;
  if (GetACP() == kShiftJis || !Narrowed(CP_UTF8, Widened(CP_ACP, argument), utf8))
    return argument;
  return utf8;
}

}  // namespace platform
