#include "text.h"

#include "charset.h"
#include "controls.h"
#include "encoded_words.h"
#include "unfold.h"

namespace view {

std::string RenderSubject(std::string_view subject) {
  std::string text;
  DecodeHeaderText(Unfold(subject), text);
  std::string shown;
  shown.reserve(text.size());
  AppendVisible(text, shown);
  return shown;
}

namespace {

// Printable ASCII and TAB: the same in code page 932, Unicode and on screen.
bool IsPlainAscii(std::string_view text) {
  for (char c : text) {
    if ((c < 0x20 && c != '\t') || c > 0x7e) return false;
  }
  return true;
}

}  // namespace

std::string RenderReaderText(std::string_view cp932) {
  // Most lines (group names, status lines) need nothing done.
  if (IsPlainAscii(cp932)) return std::string(cp932);
  std::string lines;
  lines.reserve(cp932.size());
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    if (cp932[i] == '\r' && i + 1 < cp932.size() && cp932[i + 1] == '\n') continue;
    lines += cp932[i];
  }
  std::string text;
  // ISO-2022-JP is decoded with code page 932 outside its runs.
  DecodeCharset("ISO-2022-JP", lines, text);
  std::string shown;
  shown.reserve(text.size());
  AppendVisible(text, shown, true);
  return shown;
}

}  // namespace view
