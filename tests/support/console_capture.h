// The console output of the code under test, captured for the lifetime of
// the object: standard output's descriptor is redirected to a temporary
// file, so that the program writes through its own console path
// (platform/console.cpp) and the system calls it makes. The test program's
// own C stdio output (the test framework's messages) still goes where
// standard output went before.
#pragma once

#include <cstdio>
#include <string>

class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written to standard output so far.
  std::string Text() const;
  // What was written since the last call (since the start for the first).
  std::string New();

 private:
  // What was written from byte |offset| on.
  std::string From(std::size_t offset) const;

  int m_file = -1;         // the temporary file standard output writes to
  int m_savedOutput = -1;  // standard output as it was
  std::FILE* m_savedStream = nullptr;
  std::size_t m_taken = 0;
};
