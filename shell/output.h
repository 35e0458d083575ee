// Console output and the echo of every printed line into the transcript log.
#pragma once

#include <cstdio>
#include <string_view>

// Prints a line on the console, then writes it to the log when the log is
// writable. Every printing command goes through here.
void PrintLine(std::string_view line);

// A line for the console alone (the banner, the start-up line, the log
// confirmation).
void PrintConsoleLine(std::string_view line);

// The prompt: no end of line, flushed so that it shows before the input.
void PrintPrompt(std::string_view prompt);

// Where console output goes; standard output unless a test redirects it.
void SetConsoleOutput(std::FILE* stream);
