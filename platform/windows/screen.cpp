// The console window's size and the clearing of a row, for the pager. (Its
// keys are read in keyboard.cpp, from the console's input as the Esc poll
// reads it.)
#include "../screen.h"

#include <windows.h>

namespace platform {

namespace {

bool OutputInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
  return GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0;
}

}  // namespace

bool StandardOutputScreenSize(ScreenSize& size) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!OutputInfo(info)) return false;
  size = {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
  return size.rows > 0 && size.columns > 0;
}

void ClearCurrentRow() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!OutputInfo(info)) return;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const COORD start = {0, info.dwCursorPosition.Y};
  DWORD written = 0;
  FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(info.dwSize.X), start, &written);
  FillConsoleOutputAttribute(output, info.wAttributes, static_cast<DWORD>(info.dwSize.X), start,
                             &written);
  SetConsoleCursorPosition(output, start);
}

}  // namespace platform
