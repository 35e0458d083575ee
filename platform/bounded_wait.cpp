#include "bounded_wait.h"

#include <algorithm>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

WaitLimits& Limits() {
  static WaitLimits limits;
  return limits;
}

enum class Look { kReady, kNothing, kFailed };

// The one rule of every wait: |look| waits at most the milliseconds it is
// given; the stop function is asked after each look that found nothing.
// Ends with kReady (nothing ready) at |wakeUp|, and timed out at |deadline|.
template <typename LookFor>
WaitOutcome WaitUntil(Clock::time_point deadline, Clock::time_point wakeUp, LookFor look) {
  const WaitLimits& limits = Limits();
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return WaitOutcome::kTimedOut;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, wakeUp) - now);
    if (left.count() <= 0) return WaitOutcome::kReady;
    const auto slice = limits.stopNow != nullptr ? std::min(left, kStopPoll) : left;
    switch (look(static_cast<int>(slice.count()))) {
      case Look::kReady:
        return WaitOutcome::kReady;
      case Look::kFailed:
        return WaitOutcome::kFailed;
      case Look::kNothing:
        break;
    }
    if (limits.stopNow != nullptr && limits.stopNow()) return WaitOutcome::kStopped;
  }
}

}  // namespace

void SetWaitLimits(const WaitLimits& limits) { Limits() = limits; }

const WaitLimits& GetWaitLimits() { return Limits(); }

WaitOutcome WaitWithinLimits(SOCKET s, bool read, bool write) {
  return WaitUntil(Clock::now() + Limits().silence, Clock::time_point::max(), [&](int slice) {
    SocketReady ready;
    if (!WaitForSocket(s, read, write, ready, slice)) return Look::kFailed;
    return ready.readable || ready.writable ? Look::kReady : Look::kNothing;
  });
}

WaitSpan::WaitSpan() : m_deadline(Clock::now() + Limits().silence) {}

WaitOutcome WaitSpan::WaitWritable(const std::vector<SOCKET>& sockets, Clock::time_point wakeUp,
                                   std::vector<SocketReady>& ready) const {
  ready.assign(sockets.size(), SocketReady());
  return WaitUntil(m_deadline, wakeUp, [&](int slice) {
    if (!WaitForSockets(sockets, false, true, ready, slice)) return Look::kFailed;
    const bool any = std::any_of(ready.begin(), ready.end(),
                                 [](const SocketReady& each) { return each.writable; });
    return any ? Look::kReady : Look::kNothing;
  });
}

}  // namespace platform
