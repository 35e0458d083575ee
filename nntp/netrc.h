// The netrc file's entries, as ftp, curl, nntplib and Net::NNTP read them:
// "machine HOST login USER password PASS", tokens separated by white space
// (spaces, tabs, line ends), a value with white space written in double
// quotes (a backslash takes the next character as it is). "default" is the
// entry for every host that no machine entry names; "account" is skipped,
// and "macdef NAME" with the lines after it up to an empty line. Where a
// keyword may stand, a "#" that begins a token begins a comment, up to the
// end of its line.
#pragma once

#include <string>

struct NetrcEntry {
  bool found = false;
  // Its login or password holds a CR, an LF or a NUL, which would end the
  // request that carries it and begin another: the entry gives no login,
  // and login and password are empty.
  bool unsafe = false;
  std::string login;
  std::string password;
};

// The entry for |host|, compared without regard to case; the first machine
// entry that names it, else the default entry.
NetrcEntry FindNetrcEntry(const std::string& text, const std::string& host);
