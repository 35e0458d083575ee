// Editing of the command lines typed at a terminal: on POSIX through libedit
// (emacs keys, the history kept in a file of the home folder, Tab asking the
// shell for a completion), in the terminal's own character set as the
// locale names it, so that Japanese text moves by character and by display
// width. On Windows the console edits its lines itself (its cooked input,
// with its own history and keys); the editor there adds the history file
// and Tab (windows/line_editor.cpp).
//
// Only the prompt's lines go through the editor: the answers of the login
// are read without it, so that no user name or password is ever in the
// history or its file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What Tab does with the word before the cursor: |insert| goes in at the
// cursor; when nothing can be added and several words fit, |choices| are
// shown below the line. Both are in the terminal's character set.
struct Completion {
  std::string insert;
  std::vector<std::string> choices;
};
using Completer = Completion (*)(std::string_view beforeCursor);

class LineEditor {
 public:
  virtual ~LineEditor() = default;

  enum class Read {
    kLine,         // a line was typed
    kInterrupted,  // Ctrl-C dropped the line being typed
    kEnded,        // the input ended (Ctrl-D on an empty line), or the program is to end
  };

  // Shows |prompt| (in the terminal's character set) and reads one line into
  // |line|, without its end. |typedAhead| holds keys typed before (during a
  // listing): they come first, as if typed now, one line of them for each
  // line read.
  virtual Read ReadLine(const std::string& prompt, std::string_view typedAhead,
                        std::string& line) = 0;

  // Adds a line to the history; an empty line, or the same line as the one
  // before, is not added.
  virtual void Remember(const std::string& line) = 0;
};

// The history file's name in the home folder.
inline constexpr char kHistoryFileName[] = ".tessavar_history";

// The editor, when standard input and standard output both are a terminal
// or a console; null otherwise. The history is read from the file in the
// home folder ($HOME, %USERPROFILE% on Windows) and written back when the
// editor ends. On POSIX the file is made readable and writable by the user
// alone (mode 0600, also when it was more open); on Windows it has the
// profile folder's permissions. One that is not a regular file of the
// user's own (a link, say) is never read or written, and its path is put
// in |refusedHistory|.
std::unique_ptr<LineEditor> OpenLineEditor(Completer complete, std::string& refusedHistory);

}  // namespace platform
