// The plain TCP stream beneath the news client.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "server_address.h"
#include "transport.h"

namespace platform {

// The transport over |connected|, a socket that has just connected: it makes
// the socket non-blocking, and it shuts the socket down and closes it at
// Close or when destroyed.
std::unique_ptr<Transport> MakeTcpTransport(SOCKET connected);

enum class ConnectOutcome { kConnected, kFailed, kTimedOut, kStopped };

// Connects to one of |addresses| (each bound to its family's wildcard
// address first), trying them in their order as RFC 8305, section 5, does:
// the next attempt starts when the one before has not connected within
// kConnectionAttemptDelay, or at once when it failed, and the earlier ones
// go on meanwhile. The first to connect is |connected| (non-blocking), its
// index in |addresses| |reached|; the others are closed. The whole connect
// waits within the limits of bounded_wait.h, as one span: kTimedOut when no
// attempt connected within the silence limit, kStopped when the stop
// function ended it; kFailed when every attempt failed (tcp_connect.cpp).
ConnectOutcome ConnectTo(const std::vector<ServerAddress>& addresses, SOCKET& connected,
                         std::size_t& reached);
constexpr std::chrono::milliseconds kConnectionAttemptDelay{250};

}  // namespace platform
