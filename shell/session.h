// A session of the program: the prompt loop over one input, and the start of
// a fresh session for those that run many in one process.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Runs the prompt loop: first the start-up script, when |startupScript| names
// one, then prompt, read a line from |input|, log it, run it, until `exit`
// has run or the input has ended.
void RunSession(std::FILE* input, const char* startupScript);

// The reader of standard input while a session reads it, for the questions
// of the login; null otherwise.
class CInputLines;
CInputLines* ConsoleInput();

// Puts the shell back as it is at program start: the log closed, the client
// reset (an open connection is quit, as at the end of the program), the exit
// flag clear.
void StartFreshSession();

// Writes the start-up command "script PATH" and its NUL into |line|, a
// buffer of |size| bytes. False, with nothing written, when they do not fit:
// a shortened path would name another file.
bool FormatStartupCommand(char* line, std::size_t size, const std::string& path);
