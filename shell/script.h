// Script files: command lines run one after another, nesting by recursion.
#pragma once

#include <string>

// How deep scripts may run scripts. A `script` beyond it is treated like a
// file that cannot be opened. It bounds a chain of distinct files; a script
// that runs a file already running is stopped at once (see RunScript).
constexpr int kMaxScriptDepth = 64;

// Before the file at |path| is emptied and rewritten (by `log`): each running
// script that reads it takes the rest of its lines into memory, so that it
// runs the lines it had when it started.
void HoldScriptsOf(const std::string& path);
