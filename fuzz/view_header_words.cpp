// Fuzz target: a header field's text, as a Subject (with folds) and as the
// text of any field, through unfolding, encoded words and the charset guess.
#include <cstddef>
#include <cstdint>
#include <string>

#include "view/encoded_words.h"
#include "view/text.h"
#include "view_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string field(reinterpret_cast<const char*>(data), size);
  CheckShown(view::RenderSubject(field), false);
  std::string text;
  view::DecodeHeaderText(field, text);
  if (!view::IsValidUtf8(text)) std::abort();
  return 0;
}
