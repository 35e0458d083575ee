// Finding and reading the user's netrc file: the file that NETRC names, or
// else $HOME/.netrc on POSIX and %USERPROFILE%\_netrc or .netrc on Windows.
// On POSIX a file that others than its owner may read or write, or that
// belongs to someone else, is refused, as ftp and curl refuse it: it holds
// passwords.
#pragma once

#include <string>

namespace platform {

struct NetrcFile {
  enum class State { kNone, kRefused, kRead } state = State::kNone;
  std::string path;  // the file found (kRefused, kRead)
  // Its bytes (kRead; for kRefused only to tell whether it names the host,
  // never for a login).
  std::string text;
};

NetrcFile ReadNetrcFile();

}  // namespace platform
