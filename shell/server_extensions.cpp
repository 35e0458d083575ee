#include "server_extensions.h"

#include <cstdlib>
#include <cstring>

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
  if (g_nntp.TakeBrokenCompression()) PrintLine(messages::kCompressionBroken);
}
