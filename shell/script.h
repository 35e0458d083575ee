// Script files: command lines run one after another, nesting by recursion.
#pragma once

// How deep scripts may run scripts. A `script` beyond it is treated like a
// file that cannot be opened, so a script that runs itself ends normally.
constexpr int kMaxScriptDepth = 64;
