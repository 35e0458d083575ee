// Windows' own sockets under the read-ahead.
#include "../read_ahead.h"

namespace platform {

int SystemReceive(SOCKET s, char* buf, int len, int flags) { return ::recv(s, buf, len, flags); }

int SystemCloseSocket(SOCKET s) { return ::closesocket(s); }

// Left to the system. Its own means (WSAIoctl with SIO_TCP_SET_ACK_FREQUENCY)
// cannot be shown to work here: Wine refuses it with WSAEOPNOTSUPP. What a
// delayed acknowledgement holds back is the rest of a reply that a server
// sends by Nagle's rule only once its first part is acknowledged. In the
// title listings the reader sends the next requests after every article it
// reads, and they carry the acknowledgement; a wait can only fall where a
// received segment completes no article, at most once per window of
// replies, not once per article.
void AcknowledgePromptly(SOCKET) {}

}  // namespace platform
