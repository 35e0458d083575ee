// What every text the reading view renders must be, whatever the server
// sent: valid UTF-8 holding no control character but TAB and, where lines
// are allowed, LF, and no character that turns the direction of text. A
// fuzz target aborts on anything else.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "view/utf8.h"

inline void CheckShown(std::string_view text, bool lineFeeds) {
  bool bad = !view::IsValidUtf8(text);
  for (std::size_t i = 0; i < text.size() && !bad; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool allowed = c == '\t' || (c == '\n' && lineFeeds);
    if ((c < 0x20 && !allowed) || c == 0x7f) bad = true;
    // A C1 control in UTF-8: C2 80 to C2 9F.
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      bad = true;
    // A character that turns the text's direction, or a line or paragraph
    // separator: U+200E, U+200F, U+2028 to U+202E, U+2066 to U+2069.
    if (c == 0xe2 && i + 2 < text.size()) {
      const unsigned char second = static_cast<unsigned char>(text[i + 1]);
      const unsigned char third = static_cast<unsigned char>(text[i + 2]);
      if ((second == 0x80 &&
           (third == 0x8e || third == 0x8f || (third >= 0xa8 && third <= 0xae))) ||
          (second == 0x81 && third >= 0xa6 && third <= 0xa9))
        bad = true;
    }
  }
  if (bad) {
    std::fprintf(stderr, "the view let through what a terminal would obey\n");
    std::abort();
  }
}
