// Control characters made visible, so that what a server sends cannot drive
// the terminal: no escape sequence, cursor move, title or clipboard change,
// no query that makes the terminal answer into the reader's input, and no
// turn of the text's direction.
#pragma once

#include <string>
#include <string_view>

#include "article_lines.h"

namespace view {

// Appends |utf8| to |out| with each control character other than TAB shown
// as less shows it: C0 controls and DEL in caret notation (ESC is ^[, CR
// ^M, DEL ^?), C1 controls (U+0080 to U+009F) as <U+009B>. The characters
// that change the direction of text (U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069), with which a line can be made to read otherwise than
// it is, and the line and paragraph separators U+2028 and U+2029 are shown
// the same way, <U+202E>. An LF stays an LF when |lineFeeds| is true, else
// it is ^J.
void AppendVisible(std::string_view utf8, std::string& out, bool lineFeeds = false);

// Appends the lines of |text|, each ended by an LF or a CR LF (the last by
// the text's end, too), each as AppendVisible shows it and then an LF, until
// |out| holds at least |fill| bytes or the lines end. Returns where the next
// line begins. One pass over the bytes, with no call per line.
std::size_t AppendVisibleText(std::string_view text, std::string& out, std::size_t fill);

// The same for the lines of |lines| from the position |from| to |to|: those
// that lie as they are in one pass, the others one by one.
std::size_t AppendVisibleLines(const TextLines& lines, std::size_t from, std::size_t to,
                               std::string& out, std::size_t fill);

}  // namespace view
