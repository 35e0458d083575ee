#include "../terminal_input.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "../console.h"
#include "wide_text.h"

namespace platform {

namespace {

// The units kept of one line: each gives at most three bytes of UTF-8 or
// two of code page 932, so a line of the longest size fits.
constexpr std::size_t kLineUnits = 512;
constexpr std::size_t kLineBytes = kLineUnits * 3;

// How many of the |kept| units of |typed| are left when Backspace takes
// the last character: both halves of a surrogate pair.
std::size_t WithoutLastCharacter(const wchar_t* typed, std::size_t kept) {
  if (kept == 0) return 0;
  const bool pair = kept >= 2 && typed[kept - 1] >= 0xdc00 && typed[kept - 1] <= 0xdfff &&
                    typed[kept - 2] >= 0xd800 && typed[kept - 2] <= 0xdbff;
  return kept - (pair ? 2 : 1);
}

}  // namespace

bool IsTerminal(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

EchoOff::EchoOff(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return;
  m_handle = handle;
  m_savedMode = mode;
  // Read key by key, not by the console's line input, which would keep the
  // line in its history, where Up brings it back in clear; Ctrl-C comes as
  // a key, and drops the line.
  const DWORD lineInput = ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  m_changed = SetConsoleMode(handle, mode & ~lineInput) != 0;
}

EchoOff::~EchoOff() {
  if (!m_changed) return;
  SetConsoleMode(static_cast<HANDLE>(m_handle), static_cast<DWORD>(m_savedMode));
  // The console showed nothing of the line, not even its end: the next
  // output starts a line of its own.
  WriteStandardOutputLine("");
}

bool EchoOff::ReadLine(std::string& line, std::size_t maxBytes) {
  line.clear();
  line.reserve(maxBytes);
  if (m_handle == nullptr) return false;
  wchar_t typed[kLineUnits];
  std::size_t kept = 0;
  bool cut = false;
  bool ended = false;
  bool complete = false;
  // A key at a time: the keys typed after the line's end stay for the
  // reads after it.
  while (!ended && !complete) {
    wchar_t unit = L'\0';
    DWORD read = 0;
    if (!ReadConsoleW(static_cast<HANDLE>(m_handle), &unit, 1, &read, nullptr) || read == 0) {
      ended = true;
    } else if (unit == L'\r' || unit == L'\n') {
      complete = true;
    } else if (unit == 0x1A || unit == 0x03) {
      ended = true;  // Ctrl-Z ends the input, as for every line read; Ctrl-C drops the line
    } else if (unit == L'\b') {
      if (!cut) kept = WithoutLastCharacter(typed, kept);
    } else if (unit == L'\0') {
      cut = true;
    } else if (!cut && kept < kLineUnits) {
      typed[kept++] = unit;
    }
    SecureZeroMemory(&unit, sizeof unit);
  }
  // The text as the console's reader gives it (ReadInputByte).
  const UINT codePage = TypedCodePage();
  char bytes[kLineBytes];
  const int size = kept == 0 ? 0
                             : WideCharToMultiByte(codePage, 0, typed, static_cast<int>(kept),
                                                   bytes, sizeof bytes, nullptr, nullptr);
  if (complete && size > 0) {
    line.assign(bytes, std::min(static_cast<std::size_t>(size), maxBytes));
  }
  SecureZeroMemory(typed, sizeof typed);
  SecureZeroMemory(bytes, sizeof bytes);
  return complete;
}

AnswerRead ReadConsoleAnswer(std::FILE* file, std::string& line, std::size_t maxBytes) {
  line.clear();
  HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode) ||
      !GetConsoleMode(output, &mode))
    return AnswerRead::kNotConsole;
  std::wstring typed;
  wchar_t units[kLineUnits];
  for (;;) {
    CONSOLE_READCONSOLE_CONTROL control = {};
    control.nLength = sizeof control;
    control.dwCtrlWakeupMask = 1u << L'\r';
    DWORD read = 0;
    if (!ReadConsoleW(input, units, kLineUnits, &read, &control) || read == 0)
      return AnswerRead::kEnded;
    typed.append(units, read);
    // Ended by the wake-up, the read has not shown the line's end.
    if (typed.back() == L'\r') {
      DWORD written = 0;
      WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
    }
    if (typed.back() == L'\r' || typed.back() == L'\n') break;
  }
  const std::size_t end = typed.find_first_of(std::wstring_view(L"\r\n\x1a\0", 4));
  if (typed[end] == 0x1A) return AnswerRead::kEnded;
  typed.resize(end);
  // The text as the console's reader gives it (ReadInputByte).
  line = Narrowed(TypedCodePage(), typed);
  if (line.size() > maxBytes) line.resize(maxBytes);
  return AnswerRead::kLine;
}

void KeepSecretsOutOfCoreDumps() {}

}  // namespace platform
