// The rules of the prompt's history that every line editor keeps alike: the
// file holds a line each, oldest first; an empty line, or the same line as
// the one before it, is not kept; only the last kHistoryLines lines stay.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kHistoryLines = 1000;

// The lines kept, oldest first.
class HistoryLines {
 public:
  // Adds the lines of a history file's |text|, by the rules of Add; an
  // unterminated last line is no line (a file cut while written).
  void Load(std::string_view text);

  // Adds |line|, unless it is empty or the same as the last line; the
  // oldest line goes when there are more than kHistoryLines.
  void Add(std::string_view line);

  // The file's text: each line with its LF.
  std::string Text() const;

  const std::deque<std::string>& Lines() const { return m_lines; }

 private:
  std::deque<std::string> m_lines;
};

}  // namespace platform
