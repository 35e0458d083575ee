// Fuzz target: a whole article's lines, headers and MIME structure
// included: nesting, boundaries, parts cut off, any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "view/article.h"
#include "view/mime.h"
#include "view_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const view::PlainLines article(std::string_view(reinterpret_cast<const char*>(data), size));
  view::RenderArticle(article, [](std::string_view piece) { CheckShown(piece, true); });
  // The parts lie among the lines, in order.
  view::MimeHeader top;
  top.TakeField("Content-Type: multipart/mixed; boundary=b");
  std::size_t last = 0;
  for (const view::MimePart& part : view::FindParts(article, 0, top)) {
    if (part.begin > part.end || part.end > article.End() || part.begin < last) std::abort();
    last = part.begin;
  }
  return 0;
}
