#include "output.h"

#include <cstring>

#include "globals.h"

namespace {

std::FILE* g_console = nullptr;

std::FILE* Console() { return g_console != nullptr ? g_console : stdout; }

void WriteConsole(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), Console()); }

}  // namespace

void SetConsoleOutput(std::FILE* stream) { g_console = stream; }

void PrintConsoleLine(std::string_view line) {
  // A line of ordinary length goes to the stream together with its end, in
  // one call; a long one (an article) goes as it is, its end after it.
  char joined[1024];
  if (line.size() < sizeof joined) {
    std::memcpy(joined, line.data(), line.size());
    joined[line.size()] = '\n';
    WriteConsole(std::string_view(joined, line.size() + 1));
  } else {
    WriteConsole(line);
    std::fputc('\n', Console());
  }
  std::fflush(Console());
}

void PrintLine(std::string_view line) {
  PrintConsoleLine(line);
  g_log.WriteLine(line);
}

void PrintPrompt(std::string_view prompt) {
  WriteConsole(prompt);
  std::fflush(Console());
}
