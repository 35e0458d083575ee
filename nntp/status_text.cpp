#include "status_text.h"

#include <algorithm>

void AppendLineWithCrlf(std::string& text, std::string_view line) {
  const std::size_t needed = text.size() + line.size() + 2;
  if (needed > text.capacity()) {
    text.reserve(std::max({needed, 2 * text.capacity(), kStatusFirstRoom}));
  }
  text.append(line.data(), line.size());
  text.append("\r\n", 2);
}
