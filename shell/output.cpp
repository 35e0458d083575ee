#include "output.h"

#include "../platform/console.h"
#include "globals.h"

void PrintConsoleLine(std::string_view line) { platform::WriteStandardOutputLine(line); }

void PrintLine(std::string_view line) {
  PrintConsoleLine(line);
  g_log.WriteLine(line);
}

void PrintPrompt(std::string_view prompt) { platform::WriteStandardOutput(prompt); }
