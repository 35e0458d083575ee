// Ctrl-C and the requests to end the program, as flags that the prompt and
// every wait can ask about. On POSIX, SIGINT (Ctrl-C), SIGTERM and SIGHUP
// (the terminal closed) are caught without SA_RESTART, so that a blocking
// read or wait returns early (EINTR) and its caller sees the flag; on
// Windows the console's control handler notes Ctrl-C, Ctrl-Break and the
// closing of the console, the logoff and the shutdown. The handlers only set
// the flags: what follows is done by the code that sees them.
#pragma once

namespace platform {

// Installs the handlers, once, before the first prompt. Where the commands
// come from a pipe or a file (|interactive| false) there is no prompt to
// come back to: Ctrl-C is then a request to end.
void WatchInterrupts(bool interactive);

// Whether Ctrl-C was pressed since the last ClearInterrupt.
bool InterruptRequested();
void ClearInterrupt();

// Whether the program has been asked to end (SIGTERM, SIGHUP, the console
// closed): it is to end as `exit` ends it. Never cleared.
bool EndRequested();

}  // namespace platform
