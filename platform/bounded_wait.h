// Every wait for the server, bounded: a server silent for longer than the
// limit is given up, and the one function that says "stop waiting now" (Esc,
// and whatever else the shell hooks into it) ends a wait sooner. The
// connection's reads and sends, the TLS handshake and the connect all wait
// through here.
//
// A stop and bytes that have arrived: the socket is looked at first, and
// the stop function is asked only when the look found nothing ready (its
// slice ran out, or a signal cut it short). Bytes already there are never
// thrown away for a stop: the reader takes them, and a stop that came
// meanwhile is seen where the reader next checks for one (the listings'
// poll between articles, with the connection kept), or at its next wait
// that finds nothing. A stop while nothing arrives ends the wait within
// kStopPoll, and at once when it came as a signal that cut the look short
// (POSIX's SIGINT).
#pragma once

#include <chrono>
#include <vector>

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

// Several waits under one silence limit, which counts from the span's
// start: the connect, whose attempts together may take no longer.
class WaitSpan {
 public:
  using Clock = std::chrono::steady_clock;
  WaitSpan();

  // Waits until one of |sockets| can be written (a connect there has ended,
  // either way), with |ready| saying which, as WaitForSockets does; or until
  // |wakeUp|, which gives kReady with none of them ready.
  WaitOutcome WaitWritable(const std::vector<SOCKET>& sockets, Clock::time_point wakeUp,
                           std::vector<SocketReady>& ready) const;

 private:
  Clock::time_point m_deadline;
};

}  // namespace platform
