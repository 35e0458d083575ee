// The one wait of the client: until its socket can be read or written. POSIX
// waits with poll, Windows with select, the call of Winsock 1.1.
#pragma once

#include <vector>

#include "transport.h"

namespace platform {

struct SocketReady {
  bool readable = false;
  bool writable = false;
};

// Waits until |s| can be read (when |read|) or written (when |write|), and
// says which; with |timeoutMs| of 0 or more, at most that long (neither is
// then set when the time ran out). A socket that has failed or been closed
// by the peer counts as ready for both, so that the next call finds out.
// False only when the wait itself fails (|s| is no open socket).
bool WaitForSocket(SOCKET s, bool read, bool write, SocketReady& ready, int timeoutMs = -1);

// The same wait on each of |sockets| at once, until any is ready; |ready|
// holds, in their order, what each is ready for. (Windows' select watches
// its first FD_SETSIZE, 64, alone.)
bool WaitForSockets(const std::vector<SOCKET>& sockets, bool read, bool write,
                    std::vector<SocketReady>& ready, int timeoutMs);

}  // namespace platform
