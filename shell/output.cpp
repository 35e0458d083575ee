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
  PrintRenderedLine(utf8);
}

void PrintPrompt(std::string_view prompt) {
  if (ReadingViewOn()) {
    platform::WriteUnicode(view::RenderReaderText(prompt));
    return;
  }
  platform::WriteStandardOutput(prompt);
}
