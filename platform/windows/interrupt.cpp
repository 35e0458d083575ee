#include "../interrupt.h"

#include <windows.h>

namespace platform {

namespace {

volatile LONG g_interrupted = 0;
volatile LONG g_endAsked = 0;
bool g_interactive = true;

// Runs on a thread of its own, which the system starts for each event.
BOOL WINAPI NoteControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(g_interactive ? &g_interrupted : &g_endAsked, 1);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&g_endAsked, 1);
      // The process ends when this returns: it waits instead, so that the
      // main thread, whose console read fails now, ends the program as
      // `exit` does (QUIT sent, the log closed) before the system's time
      // limit ends it anyway.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void WatchInterrupts(bool interactive) {
  g_interactive = interactive;
  SetConsoleCtrlHandler(NoteControlEvent, TRUE);
}

bool InterruptRequested() { return InterlockedCompareExchange(&g_interrupted, 0, 0) != 0; }

void ClearInterrupt() { InterlockedExchange(&g_interrupted, 0); }

bool EndRequested() { return InterlockedCompareExchange(&g_endAsked, 0, 0) != 0; }

}  // namespace platform
