// The screen that standard output shows on, and the keys that answer a
// pager's question under it: what the pager of the reading view needs of the
// terminal (POSIX) or the console (Windows).
#pragma once

namespace platform {

struct ScreenSize {
  int rows;
  int columns;
};

// The size of the terminal window (TIOCGWINSZ) or of the console's window
// (GetConsoleScreenBufferInfo) as it is now, that of standard output. False
// when standard output shows on none.
bool StandardOutputScreenSize(ScreenSize& size);

// Takes the cursor back to the start of its row and clears that row: the
// pager's question goes, and the next line is written in its place.
void ClearCurrentRow();

enum class PagerKey {
  kNextScreen,  // Space
  kNextLine,    // Enter
  kEnd,         // q, Esc (Ctrl-C on POSIX): the rest of the output is not shown
  kNoKeyboard,  // no keyboard to answer with (none, or the reader's job is in
                // the background): the rest goes out without a question
};

// Waits for the answer to the pager's question, typed at the keyboard that
// the Esc poll reads (EscapePressed), and takes it. The keys typed before
// the command's first question are typed ahead: they are kept for the lines
// read after it, in their order, and an Esc press among them is the answer
// kEnd. From then on until EndPagerQuestions, keys are answers, one for each
// question, and those typed while the output goes on wait for the next one.
// A key that is no answer (a letter, a digit) begins a line typed ahead, and
// every key up to that line's end joins it; cursor keys are dropped.
PagerKey ReadPagerKey();

// The command whose output the pager asked about has ended: answers typed
// for questions that did not come are dropped, and the lines typed ahead
// stay for the next lines read.
void EndPagerQuestions();

}  // namespace platform
