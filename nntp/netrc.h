// The netrc file's entries, as ftp, curl, nntplib and Net::NNTP read them:
// "machine HOST login USER password PASS", tokens separated by white space
// (spaces, tabs, line ends), a value with white space written in double
// quotes (a backslash takes the next character as it is). "default" is the
// entry for every host that no machine entry names; "account" is skipped,
// and "macdef NAME" with the lines after it up to an empty line.
#pragma once

#include <string>

struct NetrcEntry {
  bool found = false;
  std::string login;
  std::string password;
};

// The entry for |host|, compared without regard to case; the first machine
// entry that names it, else the default entry.
NetrcEntry FindNetrcEntry(const std::string& text, const std::string& host);
