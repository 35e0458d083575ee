#include "controls.h"

namespace view {

namespace {

// The first byte at or after |from| that needs showing: a C0 control, DEL,
// or the first byte (0xC2) of a C1 control in UTF-8.
std::size_t NextSpecial(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || c == 0xc2) return i;
  }
  return text.size();
}

}  // namespace

void AppendVisible(std::string_view utf8, std::string& out, bool lineFeeds) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t special = NextSpecial(utf8, i);
    out.append(utf8.substr(i, special - i));
    if (special == utf8.size()) break;
    const unsigned char c = static_cast<unsigned char>(utf8[special]);
    i = special + 1;
    if (c == 0xc2) {
      const unsigned char next = i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0;
      if (next >= 0x80 && next <= 0x9f) {
        out.append("<U+00");
        out += kHex[next >> 4];
        out += kHex[next & 0xf];
        out += '>';
        ++i;
      } else {
        out += static_cast<char>(c);
      }
    } else if (c == '\t' || (c == '\n' && lineFeeds)) {
      out += static_cast<char>(c);
    } else {
      out += '^';
      out += c == 0x7f ? '?' : static_cast<char>(c + 0x40);
    }
  }
}

}  // namespace view
