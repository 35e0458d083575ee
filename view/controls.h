// Control characters made visible, so that what a server sends cannot drive
// the terminal: no escape sequence, cursor move, title or clipboard change,
// and no query that makes the terminal answer into the reader's input.
#pragma once

#include <string>
#include <string_view>

namespace view {

// Appends |utf8| to |out| with each control character other than TAB shown
// as less shows it: C0 controls and DEL in caret notation (ESC is ^[, CR
// ^M, DEL ^?), C1 controls (U+0080 to U+009F) as <U+009B>. An LF stays an
// LF when |lineFeeds| is true, else it is ^J.
void AppendVisible(std::string_view utf8, std::string& out, bool lineFeeds = false);

}  // namespace view
