#include "bounded_wait.h"

#include <algorithm>

namespace platform {

namespace {

WaitLimits& Limits() {
  static WaitLimits limits;
  return limits;
}

}  // namespace

void SetWaitLimits(const WaitLimits& limits) { Limits() = limits; }

const WaitLimits& GetWaitLimits() { return Limits(); }

WaitOutcome WaitWithinLimits(SOCKET s, bool read, bool write) {
  using Clock = std::chrono::steady_clock;
  const WaitLimits& limits = Limits();
  const Clock::time_point deadline = Clock::now() + limits.silence;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return WaitOutcome::kTimedOut;
    const auto slice = limits.stopNow != nullptr ? std::min(left, kStopPoll) : left;
    SocketReady ready;
    if (!WaitForSocket(s, read, write, ready, static_cast<int>(slice.count()))) {
      return WaitOutcome::kFailed;
    }
    if (ready.readable || ready.writable) return WaitOutcome::kReady;
    if (limits.stopNow != nullptr && limits.stopNow()) return WaitOutcome::kStopped;
  }
}

}  // namespace platform
