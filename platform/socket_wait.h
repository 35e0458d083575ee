// The one wait of the client: until its socket can be read or written. POSIX
// waits with poll, Windows with select, the call of Winsock 1.1.
#pragma once

#include "transport.h"

namespace platform {

struct SocketReady {
  bool readable = false;
  bool writable = false;
};

// Waits without a time-out until |s| can be read (when |read|) or written
// (when |write|), and says which. A socket that has failed or been closed by
// the peer counts as ready for both, so that the next call finds out. False
// only when the wait itself fails (|s| is no open socket).
bool WaitForSocket(SOCKET s, bool read, bool write, SocketReady& ready);

}  // namespace platform
