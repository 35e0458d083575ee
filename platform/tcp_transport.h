// The plain TCP stream beneath the news client.
#pragma once

#include <memory>

#include "server_address.h"
#include "transport.h"

namespace platform {

// The transport over |connected|, a socket that has just connected: it makes
// the socket non-blocking, and it shuts the socket down and closes it at
// Close or when destroyed.
std::unique_ptr<Transport> MakeTcpTransport(SOCKET connected);

// A TCP socket connected to |address| (bound to the family's wildcard
// address first), or INVALID_SOCKET when the connect failed; a socket that
// did not connect is shut down and closed. The socket blocks
// (server_address.cpp, beside the socket addresses' layout).
SOCKET ConnectTo(const ServerAddress& address);

}  // namespace platform
