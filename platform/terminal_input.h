// The terminal a person types at: whether the input is one, and typing
// without echo, for a password.
#pragma once

#include <cstdio>

namespace platform {

// Whether |file| reads from a terminal (a console on Windows), not from a
// file or a pipe.
bool IsTerminal(std::FILE* file);

// While it lives, what is typed at the terminal of |file| is not shown:
// termios without ECHO on POSIX, the console mode without ENABLE_ECHO_INPUT
// on Windows. Lines are still read whole. The mode of before comes back at
// its end.
class EchoOff {
 public:
  explicit EchoOff(std::FILE* file);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  bool m_changed = false;
#ifdef _WIN32
  void* m_handle = nullptr;  // the console's input handle
  unsigned long m_savedMode = 0;
#else
  int m_fd = -1;
  unsigned long m_saved[16];  // the saved termios, whatever its layout
#endif
};

}  // namespace platform
