// log.
#include "commands.h"
#include "globals.h"
#include "messages.h"
#include "output.h"
#include "script.h"

void RunLog(const std::string& path) {
  // A running script, or the session's input, that reads the file keeps its
  // lines when the log empties it.
  HoldReadersOf(path);
  // The old log is closed even when the new file then cannot be opened.
  if (!g_log.Open(path)) return;
  std::string confirmation = messages::kLogFilePrefix;
  confirmation += path;
  confirmation += messages::kLogStartedSuffix;
  PrintConsoleLine(confirmation);
}
