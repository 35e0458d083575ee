// Console output and the echo of every printed line into the transcript log.
// In the reading view every line is shown as Unicode text, in the console's
// own character set, and the log gets it as UTF-8; elsewhere the bytes go
// out as they are.
#pragma once

#include <string>
#include <string_view>

// Prints a line on the console, then writes it to the log when the log is
// writable. Every printing command goes through here. The line is the
// reader's own text (code page 932), or a server's as received.
void PrintLine(std::string_view line);

// A line for the console alone: the banner, the start-up line, the log
// confirmation.
void PrintConsoleLine(std::string_view line);

// The prompt: no end of line, written at once so that it shows before the
// input.
void PrintPrompt(std::string_view prompt);

// |text| (the reader's own, code page 932) as PrintPrompt would show it at
// a POSIX terminal, in its bytes, without writing it: for the line editor,
// which draws the prompt and the completions itself.
std::string ShownAtTerminal(std::string_view text);

// Writes a line of the reader's own to the log alone (the prompt and the
// line typed at it), when the log is writable.
void LogLine(std::string_view line);

// A line that the reading view rendered (UTF-8), on the console and in the
// log.
void PrintRenderedLine(std::string_view utf8);

// Text that the reading view rendered, lines that each end in LF, on the
// console and in the log, as it comes: an article goes out in pieces.
void PrintRenderedText(std::string_view utf8);
