// What each system supplies beneath the TCP transport (posix/winsock.cpp,
// windows/sockets.cpp): one send and one receive on a non-blocking socket,
// with the system's own error codes turned into the transport's outcomes.
#pragma once

#include <cstddef>

#include "transport.h"

namespace platform {

bool SetNonBlocking(SOCKET s);
IoResult SystemSend(SOCKET s, const char* data, std::size_t size);
// A receive that delivered bytes also asks the socket to acknowledge them at
// once, where the system has the means.
IoResult SystemReceive(SOCKET s, char* data, std::size_t size);
void SystemClose(SOCKET s);

}  // namespace platform
