// A connection lost while a command ran: the reader says so (with the
// server's own line where it sent one), reconnects to the same server with
// the same transport and login and the group that was selected
// (CNNTP::Reconnect), and runs the command once more. Where the reconnection fails the reader is
// not connected, and `logon` works again at once.
#pragma once

#include <chrono>

enum class Recovery {
  kIntact,        // nothing was lost
  kReconnected,   // lost, and connected again: the command may run once more
  kStopped,       // a wait was ended by the user; connected again, not to be retried
  kNotConnected,  // lost, and the reconnection failed
};

// After an operation of g_nntp: when its connection was lost, says why and
// reconnects.
Recovery RecoverConnection();

// After the retried operation: a second loss is said, and leaves the reader
// not connected.
void GiveUpIfLost();

// Runs |operation|, and once more after a reconnection when the connection
// was lost under it. The result is the operation's last.
template <typename Operation>
bool WithReconnect(Operation operation) {
  bool result = operation();
  if (RecoverConnection() == Recovery::kReconnected) {
    result = operation();
    GiveUpIfLost();
  }
  return result;
}

// Whether a wait for the server should end now: Esc is held down. The one
// place that says so, for every wait of the connection.
bool StopWaitingNow();

// The time-out of TESSAVAR_TIMEOUT's |value|: whole seconds from 1 on (at
// most kLongestTimeout); anything else, or none, gives 60 seconds.
constexpr std::chrono::seconds kDefaultTimeout{60};
constexpr std::chrono::seconds kLongestTimeout{24 * 60 * 60};
std::chrono::seconds TimeoutFrom(const char* value);

// Sets the connection's waits from TESSAVAR_TIMEOUT, and StopWaitingNow as
// what ends them sooner. Called once at start-up.
void SetUpConnectionWaits();
