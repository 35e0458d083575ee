#include "console_capture.h"

#include <cstdlib>

#include "shell/output.h"

ConsoleCapture::ConsoleCapture() : m_file(std::tmpfile()) {
  if (m_file == nullptr) {
    std::perror("console capture: tmpfile");
    std::abort();
  }
  SetConsoleOutput(m_file);
}

ConsoleCapture::~ConsoleCapture() {
  SetConsoleOutput(nullptr);
  std::fclose(m_file);
}

std::string ConsoleCapture::Text() {
  std::fflush(m_file);
  std::rewind(m_file);
  std::string text;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, m_file)) > 0;) text.append(buf, n);
  // The next output goes after everything printed so far.
  std::fseek(m_file, 0, SEEK_END);
  return text;
}

std::string ConsoleCapture::New() {
  std::string text = Text();
  const std::size_t from = m_taken;
  m_taken = text.size();
  return text.substr(from);
}
