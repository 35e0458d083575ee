/*
 * Answers the Esc poll through a replaceable function pointer that is never null.
 */
#include "escape_key.h"

#include "../platform/platform.h"

namespace {

EscapeKeyPoll g_poll = platform::EscapePressed;

}  // namespace

bool EscapeKeyDown() { return g_poll(); }

void SetEscapeKeyPoll(EscapeKeyPoll poll) {
  g_poll = poll != nullptr ? poll : platform::EscapePressed;
}
