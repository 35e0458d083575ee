#include "output.h"

#include <cerrno>
#include <cstring>

#if defined(__GLIBC__)
#include <stdio_ext.h>
#include <unistd.h>
#endif

#include "globals.h"

namespace {

std::FILE* g_console = nullptr;

std::FILE* Console() { return g_console != nullptr ? g_console : stdout; }

void WriteConsole(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), Console()); }

#if defined(__GLIBC__)
// A line with its end that is to be flushed at once goes straight to the
// file of standard output in one write, when the stream holds nothing
// unwritten: the same bytes at the same moment as through the stream, for a
// fraction of the work per line. False when the stream has to take it (its
// own file, held bytes, or a write that failed, whose rest the stream then
// takes as before).
bool WriteFlushedLine(std::string_view bytes) {
  if (g_console != nullptr || __fpending(stdout) != 0) return false;
  const int fd = fileno(stdout);
  if (fd < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      WriteConsole(bytes);
      std::fflush(stdout);
      return true;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
#else
bool WriteFlushedLine(std::string_view) { return false; }
#endif

}  // namespace

void SetConsoleOutput(std::FILE* stream) { g_console = stream; }

void PrintConsoleLine(std::string_view line) {
  // A line of ordinary length goes out together with its end, in one call; a
  // long one (an article) goes as it is, its end after it.
  char joined[1024];
  if (line.size() < sizeof joined) {
    std::memcpy(joined, line.data(), line.size());
    joined[line.size()] = '\n';
    if (WriteFlushedLine(std::string_view(joined, line.size() + 1))) return;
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
