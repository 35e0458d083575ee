#include "globals.h"

#include "../platform/platform.h"

// Defined first, destroyed last: the sockets layer outlives the client, whose
// destructor still sends QUIT on an open connection.
platform::SocketsLayer g_socketsLayer;
CNNTP g_nntp;
CTranscriptLog g_log;
bool g_exitFlag = false;
