// At a terminal in the reading view, a failure that shows only as a bare
// status, or as nothing, gets one line after it that says what happened and
// what to do. Pipes and files, and the view of bytes as received, get the
// status alone, as they always have.
#pragma once

#include <string_view>

// Whether the lines are shown: standard output is a terminal or a console,
// and the reading view is on.
bool HintsShown();

// Prints |hint| when hints are shown.
void PrintHint(const char* hint);

// Notes, before the command |word| runs, what a refusal of it would mean
// (not connected; no group selected), and prints that line after it when
// it was refused: at once for want of a connection, and for want of a group
// when it could list nothing (titles, searchtitle) or the server said so
// (412).
class CRefusalHint {
 public:
  explicit CRefusalHint(std::string_view word);
  void PrintIfRefused() const;

 private:
  const char* m_hint = nullptr;
  bool m_serverSays = false;  // only a 412 reply makes it a refusal
};

// After a logon that failed with "Connect Error!": why, when hints are shown.
void PrintConnectFailureHint();
