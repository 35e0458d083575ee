// Every wait for the server, bounded: a server silent for longer than the
// limit is given up, and the one function that says "stop waiting now" (Esc,
// and whatever else the shell hooks into it) ends a wait sooner. The
// connection's reads and sends and the TLS handshake all wait through here.
#pragma once

#include <chrono>

#include "socket_wait.h"

namespace platform {

struct WaitLimits {
  std::chrono::milliseconds silence{std::chrono::seconds(60)};
  // Asked at least every kStopPoll while a wait lasts; true ends it.
  bool (*stopNow)() = nullptr;
};
constexpr std::chrono::milliseconds kStopPoll{100};

// Process-wide: the shell sets them once at start-up.
void SetWaitLimits(const WaitLimits& limits);
const WaitLimits& GetWaitLimits();

enum class WaitOutcome { kReady, kTimedOut, kStopped, kFailed };

// Waits as WaitForSocket does, within the limits.
WaitOutcome WaitWithinLimits(SOCKET s, bool read, bool write);

}  // namespace platform
