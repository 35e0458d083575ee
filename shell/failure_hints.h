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

// Before the command |word| runs: the line for its refusal, by the state of
// g_nntp (not connected; no group selected), or null.
const char* RefusalHint(std::string_view word);

// After a logon that failed with "Connect Error!": why, when hints are shown.
void PrintConnectFailureHint();
