// The Esc poll on Windows. GetAsyncKeyState reports the keyboard of the whole
// desktop, so Esc pressed in any other window would break a listing; the key
// counts instead when the console's own input holds a press of it. The
// console is opened on its own (CONIN$), as standard input may be a file of
// commands. The Esc key's records are taken out of the input; every other
// key typed during the listing stays there, in its order, for the lines read
// after it.
//
// The pager's question (screen.h) takes the records out of the input as
// they come; those that are no answer are written back at the command's end,
// in their order, for the lines read after it.
#include <windows.h>

#include <vector>

#include "../platform.h"
#include "../screen.h"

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

// The records that the pager took out of the input and keeps for the lines
// read after the command; asked from the command's first question to its
// end; lineTyped while the records kept since the last Enter hold a
// character, a line being typed ahead, which takes every key to its end.
struct PagerRecords {
  bool asked = false;
  bool lineTyped = false;
  std::vector<INPUT_RECORD> kept;
};
PagerRecords g_pager;

bool IsKeyDown(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
}

bool IsEnter(const INPUT_RECORD& record) {
  return record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN ||
         record.Event.KeyEvent.uChar.UnicodeChar == L'\r';
}

// Keeps a record for the lines read later: the keys, pressed and released.
void KeepRecord(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return;
  g_pager.kept.push_back(record);
  if (!record.Event.KeyEvent.bKeyDown) return;
  if (IsEnter(record)) {
    g_pager.lineTyped = false;
  } else if (record.Event.KeyEvent.uChar.UnicodeChar != 0) {
    g_pager.lineTyped = true;
  }
}

// The answer that |record| gives, if it gives one; other keys are kept, or
// dropped when they type nothing (cursor keys, Shift). Keys are told by the
// character they type, whatever the keyboard's layout; Esc by its key too.
bool Answer(const INPUT_RECORD& record, PagerKey& key) {
  if (g_pager.lineTyped) {
    KeepRecord(record);
    return false;
  }
  if (!IsKeyDown(record)) return false;
  const WCHAR typed = record.Event.KeyEvent.uChar.UnicodeChar;
  if (typed == L' ') {
    key = PagerKey::kNextScreen;
  } else if (IsEnter(record)) {
    key = PagerKey::kNextLine;
  } else if (IsEscapeKey(record) || typed == L'\x1b' || typed == L'q' || typed == L'Q') {
    key = PagerKey::kEnd;
  } else {
    if (typed != 0) KeepRecord(record);
    return false;
  }
  return true;
}

// Moves the records waiting in the input into those kept.
void KeepWaiting(HANDLE input) {
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0) return;
  std::vector<INPUT_RECORD> records(waiting);
  DWORD read = 0;
  if (!ReadConsoleInputW(input, records.data(), waiting, &read)) return;
  for (DWORD i = 0; i < read; ++i) KeepRecord(records[i]);
}

}  // namespace

PagerKey ReadPagerKey() {
  const HANDLE input = ConsoleInput();
  if (input == INVALID_HANDLE_VALUE) return PagerKey::kNoKeyboard;
  if (!g_pager.asked) {
    // The first question: what was typed before it is typed ahead.
    const bool escape = EscapePressed();
    g_pager.asked = true;
    KeepWaiting(input);
    if (escape) return PagerKey::kEnd;
  }
  PagerKey key = PagerKey::kEnd;
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) return PagerKey::kNoKeyboard;
    if (Answer(record, key)) return key;
  }
}

void EndPagerQuestions() {
  if (!g_pager.asked) return;
  const HANDLE input = ConsoleInput();
  DWORD written = 0;
  if (!g_pager.kept.empty())
    WriteConsoleInputW(input, g_pager.kept.data(), static_cast<DWORD>(g_pager.kept.size()),
                       &written);
  g_pager = PagerRecords();
}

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
