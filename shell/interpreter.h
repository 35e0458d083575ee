// The command interpreter: one command line at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
  std::string word;
  std::string argument;
};

// Splits at the first space: the word before it, the rest after it with its
// leading spaces removed (inner and trailing spaces stay).
CommandLine SplitCommandLine(std::string_view line);

// |line| as the log and a script's echo show it: the user info of a logon
// address written "***", so that no password is kept there.
std::string ShownCommandLine(const std::string& line);

// The command words, in the order of the table.
std::vector<std::string_view> CommandWords();

// Runs one command line; an empty line does nothing.
void ExecuteCommand(std::string line);
