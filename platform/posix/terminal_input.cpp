#include "../terminal_input.h"

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstring>

#include "../interrupt.h"

namespace platform {

static_assert(sizeof(termios) <= sizeof(unsigned long[16]), "the saved mode must fit");

bool IsTerminal(std::FILE* file) { return ::isatty(::fileno(file)) == 1; }

AnswerRead ReadConsoleAnswer(std::FILE*, std::string&, std::size_t) {
  return AnswerRead::kNotConsole;
}

EchoOff::EchoOff(std::FILE* file) : m_fd(::fileno(file)) {
  termios mode;
  if (::tcgetattr(m_fd, &mode) != 0) return;
  std::memcpy(m_saved, &mode, sizeof mode);
  mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
  // The line end typed after the password still shows, so the next output
  // starts on a line of its own.
  mode.c_lflag |= ECHONL;
  // The lines waiting, which the flush below throws away. (A line not yet
  // ended is thrown away too, without being counted.)
  int waiting = 0;
  const bool counted = ::ioctl(m_fd, FIONREAD, &waiting) == 0;
  m_changed = ::tcsetattr(m_fd, TCSAFLUSH, &mode) == 0;
  m_dropped = m_changed && counted && waiting > 0;
}

EchoOff::~EchoOff() {
  if (!m_changed) return;
  termios mode;
  std::memcpy(&mode, m_saved, sizeof mode);
  ::tcsetattr(m_fd, TCSAFLUSH, &mode);
}

bool EchoOff::ReadLine(std::string& line, std::size_t maxBytes) {
  line.clear();
  line.reserve(maxBytes);
  bool cut = false;
  // One byte at a time: a byte after the line end stays for the next reader.
  for (char c;;) {
    const ssize_t got = ::read(m_fd, &c, 1);
    // Ctrl-C, or a request to end, gives the question up.
    if (got < 0 && errno == EINTR && !InterruptRequested() && !EndRequested()) continue;
    if (got != 1) return false;
    if (c == '\n') return true;
    if (c == '\r') continue;
    if (c == '\0') cut = true;
    if (!cut && line.size() < maxBytes) line.push_back(c);
    c = '\0';
  }
}

void KeepSecretsOutOfCoreDumps() {
#ifdef __linux__
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
  const rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

}  // namespace platform
