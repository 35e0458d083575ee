// Script files: command lines run one after another, nesting by recursion.
#pragma once

// How deep scripts may run scripts. A `script` beyond it is treated like a
// file that cannot be opened, so a script that runs itself ends normally.
constexpr int kMaxScriptDepth = 64;
// How many lines the scripts that one script runs, and the scripts they run,
// may run together. Once they are used up, the nested scripts stop and a
// `script` line runs nothing; the outermost script goes on with its own lines.
// Without it a script that runs itself twice would run 2^64 times.
constexpr long kMaxNestedScriptLines = 100000;
