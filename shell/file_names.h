// The files that command lines name.
//
// A name in a script file, or in lines piped in, is the file's name as those
// bytes stand, whatever the terminal: on POSIX the bytes themselves; on
// Windows, whose names are characters, the characters of those bytes as code
// page 932 text. A line typed at a terminal or console that the program
// converts runs as code page 932, but the name in it is opened as typed:
// code page 932 maps several characters onto one (U+301C and U+FF5E, U+00A5
// and '\'), so its way back could name another file.
#pragma once

#include <cstdio>
#include <string>

// While it lives, the line that runs was typed as |typed| (the line in the
// console's own character set), or, with nullptr, is no typed line (the
// lines of a script, whatever line runs the script).
class CTypedNames {
 public:
  explicit CTypedNames(const std::string* typed);
  ~CTypedNames();
  CTypedNames(const CTypedNames&) = delete;
  CTypedNames& operator=(const CTypedNames&) = delete;

 private:
  const std::string* m_enclosing;
};

// Opens the file that |name|, the argument of the line that runs, names.
std::FILE* OpenFileNamedBy(const std::string& name, const char* mode);
