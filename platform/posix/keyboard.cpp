// The Esc poll on POSIX. The keyboard is the controlling terminal, opened on
// its own (never standard input, which may be a pipe of commands). Each poll
// switches the terminal to non-canonical input for a moment, takes whatever
// bytes are waiting without blocking, and puts the settings back before any
// signal can be delivered, so the terminal is never left changed.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "winuser.h"

namespace {

int TerminalDescriptor() {
  static const int fd = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd;
}

// Reads every byte the terminal holds; true when one of them was Esc. The
// other keys typed during a listing are consumed with it.
bool DrainForEscape(int fd) {
  bool escape = false;
  char bytes[256];
  ssize_t n;
  while ((n = ::read(fd, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == 0x1B) escape = true;
    }
  }
  return escape;
}

bool EscapeArrived(int fd) {
  termios saved;
  if (::tcgetattr(fd, &saved) != 0) return false;

  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);

  termios polling = saved;
  polling.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  polling.c_cc[VMIN] = 0;
  polling.c_cc[VTIME] = 0;
  bool escape = false;
  if (::tcsetattr(fd, TCSANOW, &polling) == 0) {
    escape = DrainForEscape(fd);
    ::tcsetattr(fd, TCSANOW, &saved);
  }

  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return escape;
}

}  // namespace

SHORT GetAsyncKeyState(int vKey) {
  if (vKey != VK_ESCAPE) return 0;
  int fd = TerminalDescriptor();
  if (fd < 0 || !::isatty(fd)) return 0;
  return EscapeArrived(fd) ? static_cast<SHORT>(0x8000) : 0;
}
