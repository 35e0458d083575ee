// The system's socket address of a ServerAddress (server_address.cpp), for
// the calls that take one.
#pragma once

#include "server_address.h"
#include "transport.h"

namespace platform {

// |address| in |storage|, and its length (0 for kNone).
socklen_t ToSockaddr(const ServerAddress& address, sockaddr_storage& storage);

}  // namespace platform
