// The plain TCP stream beneath the news client.
#pragma once

#include <memory>

#include "transport.h"

namespace platform {

// The transport over |connected|, a socket that has just connected: it makes
// the socket non-blocking, and it shuts the socket down and closes it at
// Close or when destroyed.
std::unique_ptr<Transport> MakeTcpTransport(SOCKET connected);

}  // namespace platform
