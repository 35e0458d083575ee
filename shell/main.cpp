// The entry point.
#include <cstdio>

#include "../platform/platform.h"
#include "globals.h"
#include "messages.h"
#include "output.h"
#include "session.h"

int main(int argc, char** argv) {
  const char* startupScript = argc > 1 ? argv[1] : nullptr;
  g_socketsLayer.Start();
  platform::UseBinaryStandardInput();
  PrintConsoleLine(messages::kBanner);
  RunSession(stdin, startupScript);
  g_log.Close();
  return 0;
}
