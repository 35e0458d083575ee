#include "reconnect.h"

#include <cstdlib>
#include <string>

#include "../platform/bounded_wait.h"
#include "../platform/interrupt.h"
#include "escape_key.h"
#include "globals.h"
#include "messages.h"
#include "output.h"

namespace {

using State = CNNTP::ConnectionState;

bool IsLost(State state) {
  return state == State::kGone || state == State::kTimedOut || state == State::kStopped;
}

// The lines that say why the connection was lost.
void SayLost(State state) {
  switch (state) {
    case State::kTimedOut:
      PrintLine(messages::kConnectionTimedOut);
      break;
    case State::kStopped:
      PrintLine(messages::kConnectionStopped);
      break;
    default:
      PrintLine(messages::kConnectionClosed);
      break;
  }
  if (!g_nntp.GetFarewell().empty()) {
    PrintLine(std::string(messages::kServerSaid) + g_nntp.GetFarewell());
  }
}

}  // namespace

Recovery RecoverConnection() {
  const State state = g_nntp.GetConnectionState();
  if (!IsLost(state)) return Recovery::kIntact;
  SayLost(state);
  // A wait ended by a request to end the program is followed by no new
  // connection: QUIT goes out on this one, whose replies are no longer read,
  // and the program ends as `exit` does.
  if (state == State::kStopped && platform::EndRequested()) {
    g_nntp.Quit();
    return Recovery::kNotConnected;
  }
  if (!g_nntp.Reconnect()) {
    PrintLine(std::string(messages::kReconnectFailed) + g_nntp.GetReconnectStatus());
    return Recovery::kNotConnected;
  }
  PrintLine(messages::kReconnected);
  return state == State::kStopped ? Recovery::kStopped : Recovery::kReconnected;
}

void GiveUpIfLost() {
  const State state = g_nntp.GetConnectionState();
  if (!IsLost(state)) return;
  SayLost(state);
  // When the program is to end, QUIT still goes out on the connection that
  // a stopped wait left open, as at every end.
  if (state == State::kStopped && platform::EndRequested()) {
    g_nntp.Quit();
    return;
  }
  g_nntp.Drop();
}

bool StopWaitingNow() { return EscapeKeyDown(); }

std::chrono::seconds TimeoutFrom(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultTimeout;
  long long seconds = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefaultTimeout;
    seconds = seconds * 10 + (*p - '0');
    if (seconds > kLongestTimeout.count()) return kLongestTimeout;
  }
  return seconds == 0 ? kDefaultTimeout : std::chrono::seconds(seconds);
}

void SetUpConnectionWaits() {
  platform::WaitLimits limits;
  limits.silence = TimeoutFrom(std::getenv("TESSAVAR_TIMEOUT"));
  limits.stopNow = StopWaitingNow;
  platform::SetWaitLimits(limits);
}
