#include "server_extensions.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "globals.h"
#include "messages.h"
#include "output.h"
#include "reading_view.h"

namespace {

bool CompressionWanted() {
  const char* value = std::getenv("TESSAVAR_COMPRESS");
  return value == nullptr || (std::strcmp(value, "off") != 0 && std::strcmp(value, "0") != 0);
}

}  // namespace

void ChooseServerExtensions() { g_nntp.UseExtensions(ReadingViewOn(), CompressionWanted()); }

void ReportBrokenCompression() {
  if (g_nntp.GetConnectionState() != CNNTP::ConnectionState::kCompressionBroken) return;
  PrintLine(messages::kCompressionBroken);
  // The session goes on over a new connection, uncompressed: a server whose
  // compressed stream broke once is not asked for one again. (Compression
  // was on, so the extensions were.)
  g_nntp.UseExtensions(true, false);
  if (g_nntp.Reconnect()) {
    PrintLine(messages::kReconnected);
    return;
  }
  PrintLine(std::string(messages::kReconnectFailed) + g_nntp.GetReconnectStatus());
}
