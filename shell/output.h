// Console output and the echo of every printed line into the transcript log.
#pragma once

#include <string_view>

// Prints a line on the console, then writes it to the log when the log is
// writable. Every printing command goes through here.
void PrintLine(std::string_view line);

// A line for the console alone: the banner, the start-up line, the log
// confirmation, and an article (which the log gets in a form of its own).
void PrintConsoleLine(std::string_view line);

// The prompt: no end of line, written at once so that it shows before the
// input.
void PrintPrompt(std::string_view prompt);
