// Standard output as the console of each system receives it: every call is
// one write of the whole text, bytes unchanged, so that no runtime on the way
// splits a double-byte character across writes or converts it. Where a
// person reads the console in another character set, the text is converted
// to it on the way (console_charset.h), and lines typed there are converted
// back.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text and an end of line. On Windows the end is CR LF, and each LF
// inside the text goes out as CR LF too, as the text-mode console of Windows
// wrote it, so that output redirected to a file is what it always was;
// elsewhere the end is LF and the text goes out as it is.
void WriteStandardOutputLine(std::string_view text);

// The text without an end of line (the prompt), converted in the same way.
void WriteStandardOutput(std::string_view text);

// A line typed at the console, made code page 932 where the console uses
// another character set. False when it holds a character that code page 932
// cannot write, or bytes that are no character of the console's set; each
// such character is then a '?'. With |cutAtBound| the line is the first
// bytes of a longer one: a character cut off by that bound is left out, on
// every platform, and the rest runs.
bool TypedLineToShiftJis(std::string& line, bool cutAtBound);

// The same for an argument of the command line, in the system's character
// set: the terminal's on POSIX, the ANSI code page on Windows.
bool CommandLineToShiftJis(std::string& argument);

}  // namespace platform
