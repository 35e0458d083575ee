// The line editor of a Windows console: the console's own cooked input
// (ReadConsoleW), which edits the line and recalls the lines before it, with
// two things added.
//
// Tab: the read is asked to end at a Tab as well as at Enter
// (CONSOLE_READCONSOLE_CONTROL's wake-up mask); the line so far comes back
// with the Tab where the cursor was, the completion is shown, and the next
// read goes on with the line kept (its initial characters).
//
// The history across sessions: the console has no call that adds a line to
// its history, but every line that its cooked read returns goes in. The
// lines of the history file are typed into the console's input at start,
// each read back at once with the echo off, so that they are in its history
// and nothing shows. The file holds the lines the prompt read, as UTF-8,
// whatever the console's code page.
//
// The lines are in the console's input character set as the reader takes it
// elsewhere (console_charset.cpp): code page 932 at a console of 932, UTF-8
// otherwise.
#include "../line_editor.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "../history_lines.h"
#include "../interrupt.h"
#include "wide_text.h"

namespace platform {

namespace {

// The units of one read: the line so far and what is typed after it.
constexpr DWORD kReadUnits = 8192;
constexpr wchar_t kTab = L'\t';
constexpr wchar_t kCtrlZ = L'\x1a';

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The history file, open for the whole session so that the file read is
// the file written. Another session's reader may have it open as well, as
// on POSIX: the last to end writes it. Refused unless it is a plain file
// on a disk with no other name: never a link (symbolic, a junction or any
// other reparse point, opened as itself and not followed) and never a hard
// link, whose other name may be anyone's file. It is made in the profile
// folder, whose permissions keep out other users, and takes them over.
class HistoryFile {
 public:
  explicit HistoryFile(const std::wstring& path) {
    m_handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD refused = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    if (GetFileType(m_handle) == FILE_TYPE_DISK && GetFileInformationByHandle(m_handle, &info) &&
        (info.dwFileAttributes & refused) == 0 && info.nNumberOfLinks == 1)
      return;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }
  ~HistoryFile() {
    if (IsOpen()) CloseHandle(m_handle);
  }
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

  std::string ReadAll() {
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(m_handle, chunk, sizeof chunk, &read, nullptr) && read > 0)
      text.append(chunk, read);
    return text;
  }

  void Replace(const std::string& text) {
    if (SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN) != 0 || !SetEndOfFile(m_handle)) return;
    std::string_view left = text;
    while (!left.empty()) {
      DWORD written = 0;
      if (!WriteFile(m_handle, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) ||
          written == 0)
        return;
      left.remove_prefix(written);
    }
  }

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};

INPUT_RECORD KeyOf(wchar_t unit, bool down) {
  INPUT_RECORD key = {};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = down;
  key.Event.KeyEvent.wRepeatCount = 1;
  key.Event.KeyEvent.wVirtualKeyCode = unit == L'\r' ? VK_RETURN : 0;
  key.Event.KeyEvent.uChar.UnicodeChar = unit;
  return key;
}

// Whether |line| can be typed as it is: a control character would edit it.
bool Typeable(std::wstring_view line) {
  if (line.empty() || line.size() + 2 >= kReadUnits) return false;
  for (wchar_t unit : line) {
    if (unit < L' ' || unit == L'\x7f') return false;
  }
  return true;
}

// Takes the input records that wait in the console, after |waiting|.
void TakeWaitingInput(HANDLE input, std::vector<INPUT_RECORD>& waiting) {
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(input, &count) || count == 0) return;
  const std::size_t before = waiting.size();
  waiting.resize(before + count);
  DWORD taken = 0;
  if (!ReadConsoleInputW(input, waiting.data() + before, count, &taken)) taken = 0;
  waiting.resize(before + taken);
}

// Puts |lines| (UTF-8) into the console's history: each typed into its
// input and read back by its cooked read with the echo off. Keys typed at
// the console wait meanwhile, taken out before each line goes in (a line's
// keys go in at once, so none come inside it), and come after, in order.
void FeedConsoleHistory(HANDLE input, const HistoryLines& lines) {
  DWORD mode;
  if (!GetConsoleMode(input, &mode)) return;
  std::vector<INPUT_RECORD> waiting;
  const DWORD cooked = ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  if (SetConsoleMode(input, (mode | cooked) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
    std::vector<wchar_t> units(kReadUnits);
    for (const std::string& line : lines.Lines()) {
      const std::wstring wide = Widened(CP_UTF8, line);
      if (!Typeable(wide)) continue;
      std::vector<INPUT_RECORD> keys;
      for (wchar_t unit : wide + L'\r') {
        keys.push_back(KeyOf(unit, true));
        keys.push_back(KeyOf(unit, false));
      }
      TakeWaitingInput(input, waiting);
      DWORD written = 0;
      if (!WriteConsoleInputW(input, keys.data(), static_cast<DWORD>(keys.size()), &written)) break;
      DWORD read = 0;
      if (!ReadConsoleW(input, units.data(), kReadUnits, &read, nullptr) || read == 0) break;
    }
    SetConsoleMode(input, mode);
  }
  TakeWaitingInput(input, waiting);
  DWORD written = 0;
  if (!waiting.empty())
    WriteConsoleInputW(input, waiting.data(), static_cast<DWORD>(waiting.size()), &written);
}

class ConsoleLineEditor final : public LineEditor {
 public:
  ConsoleLineEditor(HANDLE input, HANDLE output, Completer complete, const std::wstring& path)
      : m_input(input), m_output(output), m_complete(complete), m_file(path) {
    if (!m_file.IsOpen()) return;
    m_history.Load(m_file.ReadAll());
    FeedConsoleHistory(m_input, m_history);
  }

  ~ConsoleLineEditor() override {
    if (m_file.IsOpen()) m_file.Replace(m_history.Text());
  }

  ConsoleLineEditor(const ConsoleLineEditor&) = delete;
  ConsoleLineEditor& operator=(const ConsoleLineEditor&) = delete;

  bool KeepsHistory() const { return m_file.IsOpen(); }

  Read ReadLine(const std::string& prompt, std::string_view typedAhead,
                std::string& line) override {
    line.clear();
    const UINT codePage = TypedCodePage();
    m_prompt = Widened(codePage, prompt);
    std::wstring typed = Widened(codePage, typedAhead);
    ShowPrompt();
    // Keys typed ahead come first: a whole line of them is the line read.
    const std::size_t lf = typed.find(L'\n');
    if (lf != std::wstring::npos) {
      typed.resize(lf);
      Write(typed + L"\r\n");
      line = Narrowed(codePage, typed);
      return Read::kLine;
    }
    Write(typed);
    const Read read = ReadTyped(typed);
    line = Narrowed(codePage, typed);
    return read;
  }

  void Remember(const std::string& line) override {
    m_history.Add(Narrowed(CP_UTF8, Widened(TypedCodePage(), line)));
  }

 private:
  void Write(std::wstring_view text) {
    while (!text.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(m_output, text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) ||
          written == 0)
        return;
      text.remove_prefix(written);
    }
  }

  // The prompt, and where the line begins after it.
  void ShowPrompt() {
    Write(m_prompt);
    CONSOLE_SCREEN_BUFFER_INFO info;
    m_lineStart = GetConsoleScreenBufferInfo(m_output, &info) ? info.dwCursorPosition : COORD{0, 0};
  }

  // Reads the line on from |line|, which the screen shows already, to its
  // Enter, completing at each Tab; |line| is the line read, without its end.
  Read ReadTyped(std::wstring& line) {
    std::vector<wchar_t> units(kReadUnits);
    for (;;) {
      if (EndRequested()) return Read::kEnded;
      CONSOLE_READCONSOLE_CONTROL control = {};
      control.nLength = sizeof control;
      control.nInitialChars = static_cast<ULONG>(line.size());
      control.dwCtrlWakeupMask = 1u << kTab;
      line.copy(units.data(), line.size());
      DWORD read = 0;
      if (!ReadConsoleW(m_input, units.data(), kReadUnits, &read, &control) || read == 0) {
        const bool interrupted = GetLastError() == ERROR_OPERATION_ABORTED || InterruptRequested();
        line.clear();
        return interrupted && !EndRequested() ? Read::kInterrupted : Read::kEnded;
      }
      line.assign(units.data(), read);
      const std::size_t tab = line.find(kTab);
      if (tab != std::wstring::npos && line.size() + 1 < kReadUnits) {
        Complete(line, tab);
        continue;
      }
      if (read == kReadUnits && line.find_first_of(L"\n\x1a") == std::wstring::npos)
        SkipRestOfLine(units);
      return Ended(line);
    }
  }

  // Reads the rest of a line longer than a read takes, which is not kept.
  void SkipRestOfLine(std::vector<wchar_t>& units) {
    for (DWORD read = 0;
         ReadConsoleW(m_input, units.data(), kReadUnits, &read, nullptr) && read > 0;) {
      if (std::wstring_view(units.data(), read).find_first_of(L"\n\x1a") != std::wstring_view::npos)
        return;
    }
  }

  // The line that a read gave, made the line read: up to its end, a Ctrl-Z
  // ending the input after it.
  static Read Ended(std::wstring& line) {
    const std::size_t end = line.find_first_of(std::wstring_view(L"\r\n\x1a\0", 4));
    const bool ctrlZ = end != std::wstring::npos && line[end] == kCtrlZ;
    if (end != std::wstring::npos) line.resize(end);
    return ctrlZ ? Read::kEnded : Read::kLine;
  }

  // Completes the word before the Tab at |tab| of |line| and shows the line
  // so: the console showed it without the Tab.
  void Complete(std::wstring& line, std::size_t tab) {
    const UINT codePage = TypedCodePage();
    const std::wstring after = line.substr(tab + 1);
    line.resize(tab);
    const Completion completion = m_complete(Narrowed(codePage, line));
    const std::wstring insert = Widened(codePage, completion.insert);
    if (after.empty() && completion.choices.empty()) {
      line += insert;
      Write(insert);
      return;
    }
    // The cursor is inside the line: it is written again from its start.
    SetConsoleCursorPosition(m_output, m_lineStart);
    line += insert + after;
    Write(line);
    if (completion.choices.empty()) return;
    std::wstring shown = L"\r\n";
    for (const std::string& choice : completion.choices)
      shown += Widened(codePage, choice) + L"\r\n";
    Write(shown);
    ShowPrompt();
    Write(line);
  }

  HANDLE m_input;
  HANDLE m_output;
  Completer m_complete;
  HistoryFile m_file;
  HistoryLines m_history;
  std::wstring m_prompt;
  COORD m_lineStart = {0, 0};
};

// The history file in the profile folder, or nothing where there is none.
std::wstring HistoryPath() {
  const DWORD size = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
  if (size <= 1) return std::wstring();
  std::wstring folder(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", &folder[0], size);
  if (length == 0 || length >= size) return std::wstring();
  folder.resize(length);
  const std::string_view name = kHistoryFileName;
  return folder + L"\\" + std::wstring(name.begin(), name.end());
}

}  // namespace

std::unique_ptr<LineEditor> OpenLineEditor(Completer complete, std::string& refusedHistory) {
  refusedHistory.clear();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsole(input) || !IsConsole(output)) return nullptr;
  const std::wstring path = HistoryPath();
  auto editor = std::make_unique<ConsoleLineEditor>(input, output, complete, path);
  // Said in code page 932, as the reader's messages are.
  if (!path.empty() && !editor->KeepsHistory()) refusedHistory = Narrowed(kShiftJis, path);
  return editor;
}

}  // namespace platform
