// The console output of the code under test, captured in a temporary file
// for the lifetime of the object.
#pragma once

#include <cstdio>
#include <string>

class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything printed so far.
  std::string Text();
  // What was printed since the last call (since the start for the first).
  std::string New();

  // The stream the console writes to.
  std::FILE* Stream() const { return m_file; }

 private:
  std::FILE* m_file = nullptr;
  std::size_t m_taken = 0;
};
