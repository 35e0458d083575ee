// Short texts rendered for a person: a subject, and the reader's own lines.
#pragma once

#include <string>
#include <string_view>

namespace view {

// A Subject field's text as received (the continuation lines of a folded
// subject after it, each with its line end): unfolded, its encoded words
// decoded, the rest in the character set it seems to be in, control
// characters visible. UTF-8, one line.
std::string RenderSubject(std::string_view subject);

// A line of the reader's own (its messages, a typed command, a server's
// status line or a group name): code page 932 with ISO-2022-JP runs, made
// UTF-8 with control characters visible. Each CR LF or LF in it stays a
// line end (LF).
std::string RenderReaderText(std::string_view cp932);

}  // namespace view
