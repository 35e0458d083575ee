#include "output.h"

#include <string>

#include "../platform/console.h"
#include "../view/text.h"
#include "globals.h"
#include "reading_view.h"

void PrintConsoleLine(std::string_view line) {
  if (ReadingViewOn()) {
    platform::WriteUnicodeLine(view::RenderReaderText(line));
    return;
  }
  platform::WriteStandardOutputLine(line);
}

void LogLine(std::string_view line) {
  if (ReadingViewOn()) {
    if (g_log.IsWritable()) g_log.WriteLine(view::RenderReaderText(line));
    return;
  }
  g_log.WriteLine(line);
}

void PrintLine(std::string_view line) {
  if (ReadingViewOn()) {
    PrintRenderedLine(view::RenderReaderText(line));
    return;
  }
  PrintConsoleLine(line);
  g_log.WriteLine(line);
}

void PrintRenderedLine(std::string_view utf8) {
  platform::WriteUnicodeLine(utf8);
  g_log.WriteLine(utf8);
}

void PrintRenderedText(std::string_view utf8) {
  // The text's own last LF is the line end.
  if (!utf8.empty() && utf8.back() == '\n') utf8.remove_suffix(1);
  platform::WriteUnicodeLine(utf8);
  if (!g_log.IsWritable()) return;
  // Rendered text holds no CR (the view shows one as ^M): with each LF made
  // CR LF, it is what the log's writer of article text takes in whole
  // blocks, and stores as the line would be stored.
  std::string lines;
  lines.reserve(utf8.size() + utf8.size() / 16);
  for (std::size_t lf; (lf = utf8.find('\n')) != std::string_view::npos;
       utf8.remove_prefix(lf + 1)) {
    lines.append(utf8.substr(0, lf));
    lines.append("\r\n");
  }
  lines.append(utf8);
  g_log.WriteLineWithoutCR(lines);
}

void PrintPrompt(std::string_view prompt) {
  if (ReadingViewOn()) {
    platform::WriteUnicode(view::RenderReaderText(prompt));
    return;
  }
  platform::WriteStandardOutput(prompt);
}
