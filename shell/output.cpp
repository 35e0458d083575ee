#include "output.h"

#include "../platform/console.h"
#include "globals.h"

namespace {

// A stream set by a test instead of standard output, or nullptr.
std::FILE* g_console = nullptr;

void WriteTestConsole(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), g_console);
}

}  // namespace

void SetConsoleOutput(std::FILE* stream) { g_console = stream; }

void PrintConsoleLine(std::string_view line) {
  if (g_console == nullptr) {
    platform::WriteStandardOutputLine(line);
    return;
  }
  WriteTestConsole(line);
  WriteTestConsole("\n");
  std::fflush(g_console);
}

void PrintLine(std::string_view line) {
  PrintConsoleLine(line);
  g_log.WriteLine(line);
}

void PrintPrompt(std::string_view prompt) {
  if (g_console == nullptr) {
    platform::WriteStandardOutput(prompt);
    return;
  }
  WriteTestConsole(prompt);
  std::fflush(g_console);
}
