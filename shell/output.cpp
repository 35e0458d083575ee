#include "output.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "../platform/console.h"
#include "../platform/console_charset.h"
#include "../view/charset.h"
#include "../view/text.h"
#include "globals.h"
#include "pager.h"
#include "reading_view.h"

namespace {

// At a console, ISO-2022-JP runs in the reader's text (a subject or an
// article as received) show as the Japanese they are: a text with an escape
// in it is decoded as the view decodes ISO-2022-JP, which reads what lies
// outside the runs as code page 932, and goes out as Unicode a block at a
// time. False, writing nothing, for any other text, and on a pipe or a file,
// which get the bytes as received.
bool WriteDecodingRuns(std::string_view text, bool lineEnd) {
  if (text.find('\x1b') == std::string_view::npos || !platform::StandardOutputIsConsole())
    return false;
  static const std::unique_ptr<platform::TextDecoder> decoder =
      view::OpenTextDecoder("ISO-2022-JP");
  if (decoder == nullptr) return false;
  std::string utf8;
  for (; text.size() > platform::kConvertedBlockBytes;
       text.remove_prefix(platform::kConvertedBlockBytes)) {
    decoder->Feed(text.substr(0, platform::kConvertedBlockBytes), utf8);
    platform::WriteUnicode(utf8);
    utf8.clear();
  }
  decoder->Feed(text, utf8);
  decoder->Finish(utf8);
  if (lineEnd) {
    platform::WriteUnicodeLine(utf8);
  } else {
    platform::WriteUnicode(utf8);
  }
  return true;
}

}  // namespace

void PrintConsoleLine(std::string_view line) {
  if (ReadingViewOn()) {
    platform::WriteUnicodeLine(view::RenderReaderText(line));
    return;
  }
  if (!WriteDecodingRuns(line, true)) platform::WriteStandardOutputLine(line);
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
  if (Paging() && !PagerAdmitsLine(utf8)) return;
  platform::WriteUnicodeLine(utf8);
  g_log.WriteLine(utf8);
}

namespace {

// |utf8| with each LF made CR LF, written into |lines| (grown as needed,
// never shrunk, so that the pieces of an article reuse it) without a call
// per line beyond the copy of its bytes.
std::string_view WithCrLf(std::string_view utf8, std::string& lines) {
  if (lines.size() < utf8.size() + utf8.size() / 16 + 2)
    lines.resize(utf8.size() + utf8.size() / 16 + 2);
  std::size_t size = 0;
  for (;;) {
    const std::size_t lf = utf8.find('\n');
    const std::size_t run = lf == std::string_view::npos ? utf8.size() : lf;
    if (lines.size() < size + run + 2) lines.resize(std::max(size + run + 2, 2 * lines.size()));
    std::memcpy(&lines[size], utf8.data(), run);
    size += run;
    if (lf == std::string_view::npos) break;
    lines[size++] = '\r';
    lines[size++] = '\n';
    utf8.remove_prefix(lf + 1);
  }
  return std::string_view(lines.data(), size);
}

void PrintWholeText(std::string_view utf8) {
  // The text's own last LF is the line end.
  if (!utf8.empty() && utf8.back() == '\n') utf8.remove_suffix(1);
  platform::WriteUnicodeLine(utf8);
  if (!g_log.IsWritable()) return;
  // Rendered text holds no CR (the view shows one as ^M): with each LF made
  // CR LF, it is what the log's writer of article text takes in whole
  // blocks, and stores as the line would be stored.
  static std::string lines;
  g_log.WriteLineWithoutCR(WithCrLf(utf8, lines));
}

// The text as the pager lets it go out, a screenful at a time.
void PrintPagedText(std::string_view utf8) {
  if (utf8.empty()) {
    if (PagerAdmitsLine(utf8)) PrintWholeText(utf8);
    return;
  }
  while (!utf8.empty()) {
    const std::size_t part = PagerAdmittedPart(utf8);
    if (part == 0) return;
    PrintWholeText(utf8.substr(0, part));
    utf8.remove_prefix(part);
  }
}

}  // namespace

void PrintRenderedText(std::string_view utf8) {
  if (Paging()) {
    PrintPagedText(utf8);
    return;
  }
  PrintWholeText(utf8);
}

void PrintPrompt(std::string_view prompt) {
  if (ReadingViewOn()) {
    platform::WriteUnicode(view::RenderReaderText(prompt));
    return;
  }
  if (!WriteDecodingRuns(prompt, false)) platform::WriteStandardOutput(prompt);
}

namespace {

std::string* g_shown = nullptr;

void KeepShown(std::string_view bytes) { g_shown->append(bytes); }

}  // namespace

std::string ShownAtTerminal(std::string_view text) {
  std::string shown;
  g_shown = &shown;
  const platform::KeepShownText kept;
  if (ReadingViewOn()) {
    platform::WriteUnicodeForReader(view::RenderReaderText(text), std::string_view(), KeepShown);
  } else if (!platform::WriteForReader(text, std::string_view(), KeepShown)) {
    shown.assign(text);
  }
  g_shown = nullptr;
  return shown;
}
