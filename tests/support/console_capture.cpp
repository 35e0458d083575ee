#include "console_capture.h"

#include <unistd.h>

#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

ConsoleCapture::ConsoleCapture() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) Fail("console capture: tmpfile");
  m_file = ::dup(fileno(file));
  std::fclose(file);
  std::fflush(stdout);
  m_savedOutput = ::dup(STDOUT_FILENO);
  // The C library's stdout is a variable that may be set (GNU C library):
  // it becomes a stream of its own on the old standard output, so that what
  // the test framework prints is not captured.
  m_savedStream = stdout;
  std::FILE* framework = m_savedOutput < 0 ? nullptr : ::fdopen(::dup(m_savedOutput), "w");
  if (m_file < 0 || framework == nullptr || ::dup2(m_file, STDOUT_FILENO) < 0) {
    Fail("console capture: redirect standard output");
  }
  stdout = framework;
}

ConsoleCapture::~ConsoleCapture() {
  std::fclose(stdout);
  stdout = m_savedStream;
  ::dup2(m_savedOutput, STDOUT_FILENO);
  ::close(m_savedOutput);
  ::close(m_file);
}

std::string ConsoleCapture::Text() const { return From(0); }

std::string ConsoleCapture::New() {
  std::string text = From(m_taken);
  m_taken += text.size();
  return text;
}

std::string ConsoleCapture::From(std::size_t offset) const {
  std::string text;
  char buf[65536];
  for (ssize_t n;
       (n = ::pread(m_file, buf, sizeof buf, static_cast<off_t>(offset + text.size()))) > 0;) {
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}
