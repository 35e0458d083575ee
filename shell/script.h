// Script files: command lines run one after another, nesting by recursion.
#pragma once

#include <cstdio>
#include <string>

// How deep scripts may run scripts. A `script` beyond it is treated like a
// file that cannot be opened. It bounds a chain of distinct files; a script
// that runs a file already running is stopped at once (see RunScript).
constexpr int kMaxScriptDepth = 64;

class CInputLines;

// Before the file at |path| is emptied and rewritten (by `log`): each running
// script that reads it, and the session's input when that is the file, takes
// the rest of its lines into memory, so that it runs the lines it had when it
// started instead of reading the log back for ever.
void HoldReadersOf(const std::string& path);

// The session's input, for as long as the object lives: |reader|, which
// reads |file|, is held by HoldReadersOf like a script's when |file| is a
// regular file.
class CSessionInput {
 public:
  CSessionInput(std::FILE* file, CInputLines& reader);
  ~CSessionInput();
  CSessionInput(const CSessionInput&) = delete;
  CSessionInput& operator=(const CSessionInput&) = delete;
};
