// The Esc poll on Windows. GetAsyncKeyState reports the keyboard of the whole
// desktop, so Esc pressed in any other window would break a listing; the key
// counts instead when the console's own input holds a press of it. The
// console is opened on its own (CONIN$), as standard input may be a file of
// commands. The Esc key's records are taken out of the input; every other
// key typed during the listing stays there, in its order, for the lines read
// after it.
#include <windows.h>

#include <vector>

#include "../platform.h"

namespace platform {

namespace {

HANDLE ConsoleInput() {
  static const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  return input;
}

bool IsEscapeKey(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE;
}

}  // namespace

bool EscapePressed() {
  const HANDLE input = ConsoleInput();
  DWORD waiting = 0;
  if (input == INVALID_HANDLE_VALUE || !GetNumberOfConsoleInputEvents(input, &waiting) ||
      waiting == 0)
    return false;
  std::vector<INPUT_RECORD> records(waiting);
  DWORD peeked = 0;
  if (!PeekConsoleInputW(input, records.data(), waiting, &peeked)) return false;
  records.resize(peeked);
  bool pressed = false;
  for (const INPUT_RECORD& record : records)
    pressed = pressed || (IsEscapeKey(record) && record.Event.KeyEvent.bKeyDown);
  if (!pressed) return false;
  // The records peeked are the first ones of the input: read them, and give
  // back all but the Esc key's.
  DWORD read = 0;
  if (!ReadConsoleInputW(input, records.data(), peeked, &read)) return true;
  std::vector<INPUT_RECORD> kept;
  for (DWORD i = 0; i < read; ++i) {
    if (!IsEscapeKey(records[i])) kept.push_back(records[i]);
  }
  DWORD written = 0;
  if (!kept.empty())
    WriteConsoleInputW(input, kept.data(), static_cast<DWORD>(kept.size()), &written);
  return true;
}

}  // namespace platform
