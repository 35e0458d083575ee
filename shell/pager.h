// The pager of the reading view: at a terminal, the output of a command typed
// at the prompt stops after each screenful with a question, and the keys
// answer it (platform/screen.h): Space the next screen, Enter one more line,
// q or Esc the end of that command's output. Pipes, files, scripts and the
// log never see it; off, it costs one test per line printed.
#pragma once

#include <cstddef>
#include <string_view>

// The room left on the screen, in rows, for the lines of a command. The
// screen's last row is the question's.
class CPageRoom {
 public:
  // A new screen of |screenRows| rows, on which nothing has been written.
  void NewScreen(int screenRows);

  // Room for one more line, however many rows it takes.
  void OneMoreLine();

  // Whether a line of |rows| rows goes out now, taking its room when it
  // does; false when the screen is full first. The first line of a new
  // screen always goes out, even when it is longer than the screen.
  bool Take(std::size_t rows);

 private:
  std::size_t m_left = 0;
  bool m_fresh = true;
};

// Whether |argument| is the option that turns the pager off ("--no-pager").
bool NoPagerOption(std::string_view argument);

// Decides whether commands typed at the prompt are paged: not with the
// option, nor when TESSAVAR_PAGER is "off" or "0"; otherwise when the
// reading view is on, standard output is a terminal or a console, and
// standard input is one too (the keys that answer come from there). After
// DecideReadingView.
void DecidePager(bool offByOption);

// While it lives, the output of the command typed at the terminal is paged,
// the lines counted from its start, when the pager is on and |typed| (the
// command came from the terminal).
class CPagedCommand {
 public:
  explicit CPagedCommand(bool typed);
  ~CPagedCommand();
  CPagedCommand(const CPagedCommand&) = delete;
  CPagedCommand& operator=(const CPagedCommand&) = delete;
};

// While it lives, nothing is paged: a script's output goes out as it is.
class CPagerSuspended {
 public:
  CPagerSuspended();
  ~CPagerSuspended();
  CPagerSuspended(const CPagerSuspended&) = delete;
  CPagerSuspended& operator=(const CPagerSuspended&) = delete;

 private:
  bool m_saved;
};

// Whether the output printed now is paged.
bool Paging();

// Whether q or Esc, answering the question, has ended the output of the
// command running: nothing more of it is shown or logged, and a listing
// stops.
bool OutputEnded();

// Whether the rendered |utf8| (a line, or lines that each LF ends) goes out
// now, whole: it asks first when the screen is full. False when the output
// has ended.
bool PagerAdmitsLine(std::string_view utf8);

// How much of rendered |text|, lines that each end in LF (the last maybe
// without one), goes out now: the whole lines that the screen has room for,
// after a question when it has none. 0 when the output has ended.
std::size_t PagerAdmittedPart(std::string_view text);
