// Test helper for the Windows build: holds the Esc key down through the
// system's input queue, as the keyboard would, so that GetAsyncKeyState in
// another program sees it. Press the key, report "down" on standard output,
// keep it down until standard input ends, then release it.
#include <windows.h>

#include <cstdio>

namespace {

bool Send(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_ESCAPE;
  input.ki.dwFlags = flags;
  if (SendInput(1, &input, sizeof input) == 1) return true;
  std::fprintf(stderr, "press_escape: SendInput failed (%lu)\n", GetLastError());
  return false;
}

bool EscapeDown() { return (static_cast<unsigned short>(GetAsyncKeyState(VK_ESCAPE)) & 0x8000u) != 0; }

}  // namespace

int main() {
  if (!Send(0)) return 1;
  if (!EscapeDown()) {
    std::fprintf(stderr, "press_escape: the key does not read as down\n");
    return 1;
  }
  std::puts("down");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return Send(KEYEVENTF_KEYUP) && !EscapeDown() ? 0 : 1;
}
