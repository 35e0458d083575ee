// Finding and reading the user's netrc file: the file that NETRC names, or
// else $HOME/.netrc on POSIX and %USERPROFILE%\_netrc or .netrc on Windows.
// On POSIX a file that others than its owner may read or write, or that
// belongs to someone else, is refused, as ftp and curl refuse it: it holds
// passwords. Only a regular file is read (a FIFO or a device could make
// the logon wait for ever or read without end), and only one of at most
// kMaxNetrcBytes: a larger one is not used, and is read no further than one
// byte past the bound.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Far more than any list of logins needs.
constexpr std::size_t kMaxNetrcBytes = 1024 * 1024;

struct NetrcFile {
  // kNone also for a file that is no regular file, is too large or cannot
  // be read.
  enum class State { kNone, kRefused, kRead } state = State::kNone;
  std::string path;  // the file found (kRefused, kRead)
  // Its bytes (kRead; for kRefused only to tell whether it names the host,
  // never for a login).
  std::string text;
};

NetrcFile ReadNetrcFile();

}  // namespace platform
