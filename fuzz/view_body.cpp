// Fuzz target: a text body under each transfer encoding and a choice of
// charsets (the first byte picks them), rendered as an article.
#include <cstddef>
#include <cstdint>
#include <string>

#include "view/article.h"
#include "view_check.h"

namespace {

const char* const kCharsets[] = {"",           "ISO-2022-JP",  "UTF-8",    "Shift_JIS", "EUC-JP",
                                 "ISO-8859-1", "windows-1252", "us-ascii", "x-unknown"};
const char* const kEncodings[] = {"7bit", "base64", "quoted-printable", "8bit"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const char* charset = kCharsets[(choice >> 2) % (sizeof kCharsets / sizeof *kCharsets)];
  const char* encoding = kEncodings[choice % 4];
  std::string article = "Subject: s\r\nContent-Type: text/plain";
  if (*charset != '\0') article += std::string("; charset=") + charset;
  article += std::string("\r\nContent-Transfer-Encoding: ") + encoding + "\r\n\r\n";
  // The body's lines, each with CR LF.
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (char c : body) {
    if (c == '\n') article += '\r';
    article += c;
  }
  article += "\r\n";
  std::string shown;
  view::RenderArticle(view::PlainLines(article), [&shown](std::string_view piece) {
    CheckShown(piece, true);
    if (piece.empty() || piece.back() != '\n') std::abort();
    shown.append(piece);
  });
  return 0;
}
