#include "escape_key.h"

#include "../platform/interrupt.h"
#include "../platform/platform.h"

namespace {

EscapeKeyPoll g_poll = platform::EscapePressed;

}  // namespace

bool EscapeKeyDown() {
  // Ctrl-C breaks a command as Esc does, once; a request to end breaks every
  // command until the program has ended.
  if (platform::InterruptRequested()) {
    platform::ClearInterrupt();
    return true;
  }
  return platform::EndRequested() || g_poll();
}

void SetEscapeKeyPoll(EscapeKeyPoll poll) {
  g_poll = poll != nullptr ? poll : platform::EscapePressed;
}
