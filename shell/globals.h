// The state the whole program shares.
#pragma once

#include "../nntp/nntp.h"
#include "log.h"

extern CNNTP g_nntp;
extern CTranscriptLog g_log;
extern bool g_exitFlag;

namespace platform {
class SocketsLayer;
}
extern platform::SocketsLayer g_socketsLayer;
