// The terminal a person types at: whether the input is one, and typing
// without echo, for a password.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// Whether |file| reads from a terminal (a console on Windows), not from a
// file or a pipe.
bool IsTerminal(std::FILE* file);

// While it lives, what is typed at the terminal of |file| is not shown:
// termios without ECHO on POSIX, the console read key by key without echo
// on Windows (the console's line input would keep the line in its history).
// Lines are still read whole. The mode of before comes back at
// its end. Made before the question is shown, so that nothing typed after
// it is ever shown.
//
// Keys typed before it began: a POSIX terminal has shown them as they came,
// so they are thrown away (the terminal's input queue is flushed), lest a
// password typed ahead be taken as though it had been typed unseen; the
// keys typed after the password are thrown away at the end as well, as
// getpass does, since they were not shown either. A Windows console shows
// keys only as a read takes them, so those typed ahead are read unseen and
// kept.
class EchoOff {
 public:
  explicit EchoOff(std::FILE* file);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  // Whether whole lines typed before it began were thrown away.
  bool DroppedTypedAhead() const { return m_dropped; }

  // Reads the next line typed, straight from the terminal and past the C
  // library's buffer of |file|, so that no copy of it stays there: at most
  // |maxBytes| bytes of it, without its line end, cut at a NUL byte; CR
  // bytes are dropped. The text is what the file's reader gets (UTF-8 from
  // a Windows console whose input code page is not 932). |line| gets its
  // room first and never grows. False when the input ended first.
  bool ReadLine(std::string& line, std::size_t maxBytes);

 private:
  bool m_changed = false;
  bool m_dropped = false;
#ifdef _WIN32
  void* m_handle = nullptr;  // the console's input handle
  unsigned long m_savedMode = 0;
#else
  int m_fd = -1;
  unsigned long m_saved[16];  // the saved termios, whatever its layout
#endif
};

// An answer to a question of the reader's own (the login's), typed where
// the console's line input would keep it in its history, where Up at the
// prompt brings it back (Windows).
enum class AnswerRead {
  kLine,        // |line| holds the answer
  kEnded,       // the input ended, or Ctrl-C dropped the answer
  kNotConsole,  // not such a console: the answer is read as every line is
};

// Reads the next line typed at the console of |file| with its own editing
// and echo, ended by Enter as a key that wakes the read up, so that the
// console keeps it out of its history: at most |maxBytes| bytes of it,
// without its end, in the text that the file's reader gets. kNotConsole on
// POSIX, whose terminal keeps no history, and where |file| or standard
// output is no console.
AnswerRead ReadConsoleAnswer(std::FILE* file, std::string& line, std::size_t maxBytes);

// Keeps what the process holds in memory out of core dumps from now on, for
// the rest of its life: on Linux the process is no longer dumpable, and on
// every POSIX system the core file's size limit is 0. Called before the
// first secret (a password, the netrc file) is read. Windows writes a dump
// only where Windows Error Reporting is set up to, which a process cannot
// undo for itself, so there it does nothing.
void KeepSecretsOutOfCoreDumps();

}  // namespace platform
