// Script files: command lines run one after another, nesting by recursion.
#pragma once

// How deep scripts may run scripts. A `script` beyond it is treated like a
// file that cannot be opened. It bounds a chain of distinct files; a script
// that runs a file already running is stopped at once (see RunScript).
constexpr int kMaxScriptDepth = 64;
