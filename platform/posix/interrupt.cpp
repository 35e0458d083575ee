#include "../interrupt.h"

#include <signal.h>

namespace platform {

namespace {

volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_endAsked = 0;

void NoteInterrupt(int) { g_interrupted = 1; }
void NoteEnd(int) { g_endAsked = 1; }

// Without SA_RESTART: the read or wait under way returns with EINTR.
void Catch(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void WatchInterrupts(bool interactive) {
  Catch(SIGINT, interactive ? NoteInterrupt : NoteEnd);
  Catch(SIGTERM, NoteEnd);
  Catch(SIGHUP, NoteEnd);
}

bool InterruptRequested() { return g_interrupted != 0; }

void ClearInterrupt() { g_interrupted = 0; }

bool EndRequested() { return g_endAsked != 0; }

}  // namespace platform
