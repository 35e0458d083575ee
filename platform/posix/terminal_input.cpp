#include "../terminal_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace platform {

static_assert(sizeof(termios) <= sizeof(unsigned long[16]), "the saved mode must fit");

bool IsTerminal(std::FILE* file) { return ::isatty(::fileno(file)) == 1; }

EchoOff::EchoOff(std::FILE* file) : m_fd(::fileno(file)) {
  termios mode;
  if (::tcgetattr(m_fd, &mode) != 0) return;
  std::memcpy(m_saved, &mode, sizeof mode);
  mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
  // The line end typed after the password still shows, so the next output
  // starts on a line of its own.
  mode.c_lflag |= ECHONL;
  m_changed = ::tcsetattr(m_fd, TCSAFLUSH, &mode) == 0;
}

EchoOff::~EchoOff() {
  if (!m_changed) return;
  termios mode;
  std::memcpy(&mode, m_saved, sizeof mode);
  ::tcsetattr(m_fd, TCSAFLUSH, &mode);
}

}  // namespace platform
