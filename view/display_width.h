// How many rows of a screen a line of text takes: each character's width in
// columns as a terminal shows it (East Asian wide and fullwidth characters
// two, combining marks none), and the wrap at the screen's right edge.
#pragma once

#include <cstddef>
#include <string_view>

namespace view {

// Columns that the character |c| takes at a terminal: 2, 1 or 0.
int CharacterColumns(char32_t c);

// Rows that |utf8|, one line without its line end, takes on a screen
// |columns| wide: at least one, for an empty line too. A character wider
// than the room left at the end of a row starts the next row, as a terminal
// wraps it; a line that fills its last row exactly takes no row more. A TAB
// goes on to the next multiple of 8 columns, never past the edge.
std::size_t LineRows(std::string_view utf8, int columns);

// How many bytes of |utf8|, one line, fit in |columns| columns: whole
// characters, as many as fit.
std::size_t PrefixFitting(std::string_view utf8, int columns);

// Rows of |utf8| made of lines, each LF ending one: the rows of each line,
// added up; the text after the last LF is a line too (an empty one when the
// text ends in LF).
std::size_t TextRows(std::string_view utf8, int columns);

}  // namespace view
