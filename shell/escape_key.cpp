#include "escape_key.h"

#include "../platform/platform.h"

namespace {

bool KeyboardEscapeDown() {
  // Only the bit for "down now"; an earlier, released press is not seen.
  return (static_cast<unsigned short>(GetAsyncKeyState(VK_ESCAPE)) & 0x8000u) != 0;
}

EscapeKeyPoll g_poll = KeyboardEscapeDown;

}  // namespace

bool EscapeKeyDown() { return g_poll(); }

void SetEscapeKeyPoll(EscapeKeyPoll poll) { g_poll = poll != nullptr ? poll : KeyboardEscapeDown; }
