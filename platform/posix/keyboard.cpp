// The Esc poll on POSIX. The keyboard is the controlling terminal, opened on
// its own (never standard input, which may be a pipe of commands). Each poll
// switches the terminal to non-canonical input for a moment, takes whatever
// bytes are waiting without blocking, and puts the settings back before any
// signal can be delivered, so the terminal is never left changed.
//
// A reader in the background (`tessavar < commands &`) does not poll: the
// terminal then belongs to the job in the foreground, and the poll counts as
// no key.
//
// A terminal has no key state, only bytes, and the Esc key sends the same
// byte that begins the sequences of other keys (arrows send ESC [ A or
// ESC O A, Alt with a key sends ESC and the key). So an Esc byte counts as
// the Esc key when another Esc follows it, or when nothing follows it: when
// it is the last byte waiting, the poll waits up to kSequenceWaitMs for the
// rest of a sequence that a slow connection may have split. Any other byte
// after it makes it part of a key's sequence.
//
// Every byte the poll takes, except the Esc presses, is kept as typed ahead:
// the next lines read from the terminal begin with them, as if they had been
// typed at the prompt (the poll cannot give them back to the terminal). The
// terminal edits a line only while it holds it: keys that arrive during a
// poll are edited here instead, but an erase key typed after a poll has taken
// the start of its line finds nothing to erase, and those bytes stay.
//
// The pager's question (screen.h) reads the same terminal the same way, but
// waits for a key. Its answers are kept apart from the type-ahead: from the
// first question of a command to that command's end, every byte that is no
// Esc press, the Esc poll's too, waits as an answer, so that Space pressed
// twice while a page is written turns two pages.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "../platform.h"
#include "../screen.h"
#include "winuser.h"

namespace {

constexpr char kEscape = 0x1B;
// A terminal writes a key's whole sequence at once, so only a slow link
// splits one; the wait delays nothing but a real press of Esc.
constexpr int kSequenceWaitMs = 100;
constexpr std::size_t kReadChunk = 256;

int TerminalDescriptor() {
  static const int fd = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd;
}

// The keys typed during listings, for the next lines read from the terminal.
std::string g_typedAhead;

// Appends every byte the terminal holds now to |bytes|.
void ReadWaiting(int fd, std::string& bytes) {
  char chunk[kReadChunk];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
    bytes.append(chunk, static_cast<std::size_t>(n));
}

// Appends to |bytes| what arrives within kSequenceWaitMs, if anything does.
void WaitForMore(int fd, std::string& bytes) {
  pollfd ready = {fd, POLLIN, 0};
  if (::poll(&ready, 1, kSequenceWaitMs) > 0) ReadWaiting(fd, bytes);
}

// The bytes of the type-ahead after its last line end: the line being typed.
std::size_t LineStart() {
  std::size_t end = g_typedAhead.rfind('\n');
  return end == std::string::npos ? 0 : end + 1;
}

// Removes the last character of the line being typed; under IUTF8 that is
// the lead byte and the continuation bytes of one UTF-8 character.
void EraseCharacter(const termios& settings) {
  std::size_t start = LineStart();
  bool utf8 = (settings.c_iflag & IUTF8) != 0;
  while (g_typedAhead.size() > start) {
    unsigned char last = static_cast<unsigned char>(g_typedAhead.back());
    g_typedAhead.pop_back();
    if (!utf8 || (last & 0xC0) != 0x80) return;
  }
}

void EraseWord() {
  std::size_t start = LineStart();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (g_typedAhead.size() > start && blank(g_typedAhead.back())) g_typedAhead.pop_back();
  while (g_typedAhead.size() > start && !blank(g_typedAhead.back())) g_typedAhead.pop_back();
}

// Adds one typed byte to the type-ahead. Keys that arrived while the
// terminal edited lines are edited already; those that arrived during a poll
// are raw, so the erase keys of a line-editing terminal are applied here as
// the terminal would have, within the line being typed.
void Type(char c, const termios& settings) {
  const cc_t key = static_cast<cc_t>(c);
  auto is = [key, &settings](int index) {
    return settings.c_cc[index] != _POSIX_VDISABLE && settings.c_cc[index] == key;
  };
  const bool editing = (settings.c_lflag & ICANON) != 0;
  if (editing && is(VERASE)) {
    EraseCharacter(settings);
  } else if (editing && is(VKILL)) {
    g_typedAhead.resize(LineStart());
  } else if (editing && (settings.c_lflag & IEXTEN) != 0 && is(VWERASE)) {
    EraseWord();
  } else if (editing && (c == '\0' || is(VEOF))) {
    // The end-of-file key, which the terminal keeps as a NUL byte (and a NUL
    // typed as such, which cannot be told from it). Either would cut the
    // line it joins, so neither is kept; the input does not end.
  } else {
    g_typedAhead.push_back(c);
  }
}

// The keys typed since the pager's first question of a command, which are
// its answers, in their order; asked is true from that question until the
// command ends.
struct PagerAnswers {
  bool asked = false;
  std::string keys;
};
PagerAnswers g_pager;

// Keeps a typed byte that is no Esc press: an answer for the pager while it
// asks, else typed ahead.
void Keep(char c, const termios& settings) {
  if (g_pager.asked) {
    g_pager.keys.push_back(c);
  } else {
    Type(c, settings);
  }
}

// Takes what the terminal holds; true when it held a press of the Esc key.
// The other bytes are kept.
bool TakeKeys(int fd, const termios& settings) {
  std::string bytes;
  ReadWaiting(fd, bytes);
  bool escape = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kEscape) {
      if (i + 1 == bytes.size()) WaitForMore(fd, bytes);
      if (i + 1 == bytes.size() || bytes[i + 1] == kEscape) {
        escape = true;
        continue;
      }
    }
    Keep(bytes[i], settings);
  }
  return escape;
}

// Whether the reader's process group is the terminal's foreground group.
bool OwnsTerminal(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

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
  // With SIGTTOU blocked, tcsetattr succeeds from the background too: the
  // terminal, its modes and its keys are those of the job in the
  // foreground unless that job is the reader's own, which is asked last
  // thing before the change.
  if (OwnsTerminal(fd) && ::tcsetattr(fd, TCSANOW, &polling) == 0) {
    escape = TakeKeys(fd, saved);
    ::tcsetattr(fd, TCSANOW, &saved);
  }

  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return escape;
}

// The terminal's modes while the pager waits for a key: keys one by one,
// not shown, Ctrl-C a byte (an answer) instead of a signal.
termios AnsweringModes(const termios& saved) {
  termios answering = saved;
  answering.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  answering.c_cc[VMIN] = 0;
  answering.c_cc[VTIME] = 0;
  return answering;
}

// How many bytes the key sequence at the start of |keys| takes (an Esc and
// the bytes after it): a control sequence ESC [ ... up to its final byte,
// ESC O and one byte, or ESC and one byte (Alt with a key). Everything when
// the sequence is not complete.
std::size_t SequenceLength(std::string_view keys) {
  if (keys.size() < 2) return keys.size();
  if (keys[1] != '[') return keys[1] == 'O' ? std::min<std::size_t>(3, keys.size()) : 2;
  for (std::size_t i = 2; i < keys.size(); ++i) {
    if (keys[i] >= 0x40 && keys[i] <= 0x7E) return i + 1;
  }
  return keys.size();
}

// Takes the first answer out of the pager's keys into |key|; false when they
// hold none. Keys that are no answer are typed ahead on the way, and cursor
// keys dropped. With |fd| at least 0, a last byte Esc waits there for the
// rest of a sequence as the Esc poll does; otherwise it is an Esc press.
bool TakeAnswer(int fd, const termios& settings, platform::PagerKey& key) {
  std::string& keys = g_pager.keys;
  std::size_t used = 0;
  bool answered = false;
  while (!answered && used < keys.size()) {
    const char c = keys[used];
    if (g_typedAhead.size() > LineStart()) {
      // A line being typed ahead takes every key up to its end.
      Type(c, settings);
      ++used;
      continue;
    }
    if (c == kEscape) {
      if (used + 1 == keys.size() && fd >= 0) WaitForMore(fd, keys);
      if (used + 1 == keys.size() || keys[used + 1] == kEscape) {
        key = platform::PagerKey::kEnd;
        answered = true;
        ++used;
      } else {
        used += SequenceLength(std::string_view(keys).substr(used));
      }
      continue;
    }
    ++used;
    answered = true;
    if (c == ' ') {
      key = platform::PagerKey::kNextScreen;
    } else if (c == '\n' || c == '\r') {
      key = platform::PagerKey::kNextLine;
    } else if (c == 'q' || c == 'Q' || static_cast<cc_t>(c) == settings.c_cc[VINTR]) {
      key = platform::PagerKey::kEnd;
    } else {
      answered = false;
      Type(c, settings);
    }
  }
  keys.erase(0, used);
  return answered;
}

// The signals blocked while the pager waits for a key: all but those that
// |previous| lets through and the program handles, whose handler then ends
// the wait. A signal whose default would end or stop the program waits until
// the terminal is back in its own modes; SIGWINCH too, as a resized window
// is no answer (the size is read after the answer).
sigset_t BlockedWhileWaiting(const sigset_t& previous) {
  sigset_t blocked;
  sigfillset(&blocked);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action;
    if (signal == SIGWINCH || sigismember(&previous, signal) == 1 ||
        ::sigaction(signal, nullptr, &action) != 0)
      continue;
    const bool handled = (action.sa_flags & SA_SIGINFO) != 0
                             ? action.sa_sigaction != nullptr
                             : action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
    if (handled) sigdelset(&blocked, signal);
  }
  return blocked;
}

// Waits until the terminal has a byte, or a handled signal comes (then
// false).
bool WaitForKey(int fd, const sigset_t& previous) {
  const sigset_t waiting = BlockedWhileWaiting(previous);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  return ::pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &waiting) > 0;
}

platform::PagerKey AnswerAt(int fd, const termios& saved, const sigset_t& previous) {
  platform::PagerKey key = platform::PagerKey::kEnd;
  if (!g_pager.asked) {
    // The first question: what was typed before it is typed ahead.
    const bool escape = TakeKeys(fd, saved);
    g_pager.asked = true;
    if (escape) return key;
  }
  ReadWaiting(fd, g_pager.keys);
  while (!TakeAnswer(fd, saved, key)) {
    // A signal that the program handles (its handler has run) ends the
    // output, as the interrupt key does.
    if (!WaitForKey(fd, previous)) return platform::PagerKey::kEnd;
    ReadWaiting(fd, g_pager.keys);
  }
  return key;
}

}  // namespace

SHORT GetAsyncKeyState(int vKey) {
  if (vKey != VK_ESCAPE) return 0;
  int fd = TerminalDescriptor();
  if (fd < 0 || !::isatty(fd)) return 0;
  return EscapeArrived(fd) ? static_cast<SHORT>(0x8000) : 0;
}

namespace platform {

bool EscapePressed() {
  // Only the bit for "down now"; an earlier, released press is not seen.
  return (static_cast<unsigned short>(GetAsyncKeyState(VK_ESCAPE)) & 0x8000u) != 0;
}

std::string TakeTypedAhead(std::FILE* input) {
  if (g_typedAhead.empty()) return {};
  std::string keys;
  keys.swap(g_typedAhead);
  // The controlling terminal is the only one whose foreground process group
  // can be asked for; keys typed there do not belong to any other input.
  if (::tcgetpgrp(fileno(input)) == -1) return {};
  return keys;
}

PagerKey ReadPagerKey() {
  const int fd = TerminalDescriptor();
  if (fd < 0 || !::isatty(fd)) return PagerKey::kNoKeyboard;
  termios saved;
  if (::tcgetattr(fd, &saved) != 0) return PagerKey::kNoKeyboard;
  // As in the Esc poll, the terminal is changed only with every signal
  // blocked, and put back before any is delivered; only a signal that the
  // program handles comes meanwhile, during the wait, and ends it.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  PagerKey key = PagerKey::kNoKeyboard;
  const termios answering = AnsweringModes(saved);
  if (OwnsTerminal(fd) && ::tcsetattr(fd, TCSANOW, &answering) == 0) {
    key = AnswerAt(fd, saved, previous);
    ::tcsetattr(fd, TCSANOW, &saved);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return key;
}

void EndPagerQuestions() {
  if (!g_pager.asked) return;
  g_pager.asked = false;
  termios settings;
  const int fd = TerminalDescriptor();
  if (fd < 0 || ::tcgetattr(fd, &settings) != 0) {
    g_pager.keys.clear();
    return;
  }
  // The answers left are dropped; the lines among them are typed ahead.
  PagerKey unused;
  while (TakeAnswer(-1, settings, unused)) {
  }
}

}  // namespace platform
