// Windows' own sockets under the read-ahead.
#include "../read_ahead.h"

namespace platform {

int SystemReceive(SOCKET s, char* buf, int len, int flags) { return ::recv(s, buf, len, flags); }

int SystemCloseSocket(SOCKET s) { return ::closesocket(s); }

void AcknowledgePromptly(SOCKET) {}

}  // namespace platform
