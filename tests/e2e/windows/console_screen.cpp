// Test helper for the Windows build: runs a program in a console of its own
// and reports what the console's screen shows afterwards.
//
//   console_screen [--code-page CP] [--type] [--window ROWS] [--profile DIR]
//                  [--answer TEXT KEYS] SCREEN INPUT PROGRAM [ARGUMENT...]
//
// Gives up any console it was started with and creates a new one, then runs
// PROGRAM with standard input read from the file INPUT and standard output
// and error on the console's screen buffer. --code-page sets the console's
// output and input code pages first, as chcp does. With --type, the UTF-8
// text of INPUT is typed into the console instead, key by key, and the
// program reads the console (each LF is the Enter key, each TAB the Tab key,
// each BS the Backspace key,
// U+F700 the Up arrow key and U+F702 the Left one, as macOS numbers them; a Ctrl-C, the first of
// the text, is pressed once the program has taken the keys before it, and
// the rest typed after it). --window makes the
// console's window ROWS rows high, 80 columns wide. --profile runs PROGRAM
// with USERPROFILE set to DIR (Wine sets its own over the environment's);
// without it, USERPROFILE is the folder it runs in.
// With --answer, each
// character of KEYS is typed (as --type types it) once the row of the cursor
// begins with TEXT and the console's input is empty (the program has taken
// what was typed before the question), and the next one once the screen has
// changed: the answers to a program's questions. When the program has
// ended, it
// writes to the file SCREEN, in UTF-8: a first line with the console's output
// and input code pages and the system's ANSI and OEM code pages
// ("932 932 932 932"), then every row of the screen up to the cursor as the
// console holds it (ReadConsoleOutputCharacterW), trailing spaces removed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

constexpr SHORT kColumns = 200;
// Enough for an article of a mebibyte in lines of a hundred bytes.
constexpr SHORT kRows = 12000;

int Fail(const char* what) {
  std::fprintf(stderr, "console_screen: %s failed (%lu)\n", what, GetLastError());
  return 1;
}

// The command line of the program: each argument quoted, as they are plain
// paths and words without quotes of their own.
std::wstring CommandLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 3; i < argc; ++i) {
    if (!line.empty()) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  return line;
}

HANDLE Inheritable(const wchar_t* path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                      nullptr, nullptr);
  return bytes;
}

// The rows of the screen up to the cursor's, one line each.
bool ReadScreen(HANDLE screen, std::string& text) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return false;
  const SHORT width = info.dwSize.X;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring cells(static_cast<std::size_t>(width), L' ');
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(screen, &cells[0], static_cast<DWORD>(width), COORD{0, row},
                                     &read))
      return false;
    cells.resize(read);
    cells.erase(cells.find_last_not_of(L' ') + 1);
    text += Utf8(cells);
    text += '\n';
  }
  return true;
}

std::wstring Utf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

constexpr wchar_t kUpKey = L'\xf700';
constexpr wchar_t kLeftKey = L'\xf702';

WORD VirtualKeyOf(wchar_t c) {
  switch (c) {
    case L'\n':
      return VK_RETURN;
    case L'\x1b':
      return VK_ESCAPE;
    case L'\t':
      return VK_TAB;
    case L'\b':
      return VK_BACK;
    case kUpKey:
      return VK_UP;
    case kLeftKey:
      return VK_LEFT;
    default:
      return 0;
  }
}

// Types the character |c| into the console's input: a key press and release.
bool TypeKey(HANDLE console, wchar_t c) {
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = VirtualKeyOf(c);
    keys[i].Event.KeyEvent.uChar.UnicodeChar = c == L'\n'                     ? L'\r'
                                               : c == kUpKey || c == kLeftKey ? L'\0'
                                                                              : c;
  }
  DWORD written = 0;
  return WriteConsoleInputW(console, keys, 2, &written) && written == 2;
}

// The UTF-8 text of the file, as UTF-16.
std::wstring ReadTyped(const wchar_t* path) {
  FILE* file = _wfopen(path, L"rb");
  if (file == nullptr) return std::wstring();
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, n);
  std::fclose(file);
  return Utf16(bytes);
}

// Types |text| into the console's input, a key press and release for each
// character, Enter for each LF, the Esc key for each ESC.
bool Type(const std::wstring& text, HANDLE console) {
  for (wchar_t c : text) {
    if (!TypeKey(console, c)) return false;
  }
  return true;
}

// Ctrl-C reaches every process of the console; this one goes on.
BOOL WINAPI IgnoreControlEvent(DWORD) { return TRUE; }

// Presses Ctrl-C once the program has taken every key typed before it.
bool PressCtrlC(HANDLE console) {
  for (DWORD waiting = 1; waiting != 0; Sleep(10)) {
    if (!GetNumberOfConsoleInputEvents(console, &waiting)) return false;
  }
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = 'C';
    keys[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\x03';
  }
  DWORD written = 0;
  return WriteConsoleInputW(console, keys, 2, &written) != 0;
}

// Whether the console's input holds no record.
bool InputEmpty(HANDLE input) {
  DWORD waiting = 0;
  return GetNumberOfConsoleInputEvents(input, &waiting) && waiting == 0;
}

// Whether the row of the cursor begins with |text|.
bool CursorRowBegins(HANDLE screen, const std::wstring& text) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return false;
  std::wstring cells(text.size(), L' ');
  DWORD read = 0;
  return ReadConsoleOutputCharacterW(screen, &cells[0], static_cast<DWORD>(cells.size()),
                                     COORD{0, info.dwCursorPosition.Y}, &read) &&
         cells.compare(0, read, text) == 0 && read == text.size();
}

// Every cell of the screen buffer up to the cursor's row.
std::wstring ScreenText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return std::wstring();
  std::wstring cells(static_cast<std::size_t>(info.dwSize.X) * (info.dwCursorPosition.Y + 1), L' ');
  DWORD read = 0;
  if (!ReadConsoleOutputCharacterW(screen, &cells[0], static_cast<DWORD>(cells.size()), COORD{0, 0},
                                   &read))
    return std::wstring();
  cells.resize(read);
  return cells;
}

// Waits until the cursor's row begins with |text| and |input| is empty;
// false when |process| ended first. A guard of two minutes against a hang.
bool WaitForQuestion(HANDLE screen, HANDLE input, HANDLE process, const std::wstring& text) {
  for (int waited = 0; waited < 120000; waited += 5) {
    if (CursorRowBegins(screen, text) && InputEmpty(input)) return true;
    if (WaitForSingleObject(process, 5) == WAIT_OBJECT_0) return false;
  }
  return false;
}

// Waits until the screen is no longer |before|: the answer was taken. The
// question's row alone would not tell, on a busy machine, a question from
// the next one that took its place meanwhile.
bool WaitForChange(HANDLE screen, HANDLE process, const std::wstring& before) {
  for (int waited = 0; waited < 120000; waited += 5) {
    if (ScreenText(screen) != before) return true;
    if (WaitForSingleObject(process, 5) == WAIT_OBJECT_0) return false;
  }
  return false;
}

// Types each key of |keys| when the question |text| shows.
void Answer(HANDLE screen, HANDLE input, HANDLE process, const std::wstring& text,
            const std::wstring& keys) {
  for (wchar_t c : keys) {
    if (!WaitForQuestion(screen, input, process, text)) return;
    const std::wstring before = ScreenText(screen);
    TypeKey(input, c);
    if (!WaitForChange(screen, process, before)) return;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  UINT codePage = 0;
  bool type = false;
  bool profileGiven = false;
  SHORT windowRows = 0;
  std::wstring question, answers;
  for (;;) {
    if (argc > 2 && std::wcscmp(argv[1], L"--code-page") == 0) {
      codePage = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
      argv += 2;
      argc -= 2;
    } else if (argc > 2 && std::wcscmp(argv[1], L"--window") == 0) {
      windowRows = static_cast<SHORT>(std::wcstoul(argv[2], nullptr, 10));
      argv += 2;
      argc -= 2;
    } else if (argc > 2 && std::wcscmp(argv[1], L"--profile") == 0) {
      if (!SetEnvironmentVariableW(L"USERPROFILE", argv[2])) return Fail("setting USERPROFILE");
      profileGiven = true;
      argv += 2;
      argc -= 2;
    } else if (argc > 3 && std::wcscmp(argv[1], L"--answer") == 0) {
      question = argv[2];
      answers = argv[3];
      argv += 3;
      argc -= 3;
    } else if (argc > 1 && std::wcscmp(argv[1], L"--type") == 0) {
      type = true;
      ++argv;
      --argc;
    } else {
      break;
    }
  }
  // Without --profile, the program's profile is the folder it runs in (a
  // test's own), so that no test meets the history another left in Wine's.
  if (!profileGiven) {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || !SetEnvironmentVariableW(L"USERPROFILE", folder))
      return Fail("setting USERPROFILE");
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: console_screen [--code-page CP] [--type] [--window ROWS] [--profile DIR] "
                 "[--answer TEXT KEYS] "
                 "SCREEN INPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  FreeConsole();
  if (!AllocConsole()) return Fail("AllocConsole");
  if (codePage != 0 && (!SetConsoleOutputCP(codePage) || !SetConsoleCP(codePage)))
    return Fail("setting the code page");
  HANDLE screen = Inheritable(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (screen == INVALID_HANDLE_VALUE) return Fail("opening CONOUT$");
  // Wide and tall enough that no line wraps and nothing scrolls away.
  if (!SetConsoleScreenBufferSize(screen, COORD{kColumns, kRows}))
    return Fail("SetConsoleScreenBufferSize");
  const SMALL_RECT window = {0, 0, 79, static_cast<SHORT>(windowRows - 1)};
  if (windowRows > 0 && !SetConsoleWindowInfo(screen, TRUE, &window))
    return Fail("SetConsoleWindowInfo");
  HANDLE input = type ? Inheritable(L"CONIN$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING)
                      : Inheritable(argv[2], GENERIC_READ, OPEN_EXISTING);
  HANDLE console = Inheritable(L"CONIN$", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (input == INVALID_HANDLE_VALUE) return Fail("opening the input");
  // With --type, a Ctrl-C in the text is pressed after the program has
  // started and taken the keys before it; the keys after it follow.
  const std::wstring typed = type ? ReadTyped(argv[2]) : std::wstring();
  const std::size_t ctrlC = typed.find(L'\x03');
  if (type && !Type(typed.substr(0, ctrlC), input)) return Fail("typing the input");

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION process = {};
  std::wstring command = CommandLine(argc, argv);
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    return Fail("CreateProcess");
  if (ctrlC != std::wstring::npos) {
    SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
    if (!PressCtrlC(input) || !Type(typed.substr(ctrlC + 1), input)) return Fail("typing Ctrl-C");
  }
  if (!question.empty()) Answer(screen, console, process.hProcess, question, answers);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(input);

  char codePages[64];
  std::snprintf(codePages, sizeof codePages, "%u %u %u %u\n", GetConsoleOutputCP(), GetConsoleCP(),
                GetACP(), GetOEMCP());
  std::string text = codePages;
  if (!ReadScreen(screen, text)) return Fail("reading the screen");
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return Fail("opening the screen file");
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written ? 0 : Fail("writing the screen file");
}
