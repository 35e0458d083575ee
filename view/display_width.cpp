#include "display_width.h"

#include <algorithm>
#include <iterator>

#include "../platform/utf8_lead.h"

namespace view {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// The East Asian Wide and Fullwidth blocks that a terminal shows in two
// columns, in order.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF},
    {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Combining marks and the zero-width characters, which take no column.
constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302D},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
  const Range* after =
      std::upper_bound(std::begin(ranges), std::end(ranges), c,
                       [](char32_t value, const Range& r) { return value < r.first; });
  return after != std::begin(ranges) && c <= std::prev(after)->last;
}

// The code point that starts |utf8| and how many bytes it takes. The view's
// text is valid UTF-8; a stray byte counts as one character of its own.
char32_t NextCodePoint(std::string_view utf8, std::size_t& length) {
  const unsigned char lead = static_cast<unsigned char>(utf8[0]);
  length = platform::Utf8CharacterLength(lead);
  if (lead < 0xC0 || length > utf8.size()) {
    length = 1;
    return lead;
  }
  char32_t c = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return c;
}

constexpr int kTabStop = 8;

}  // namespace

int CharacterColumns(char32_t c) {
  if (c < 0x300) return 1;
  if (InRanges(kZero, c)) return 0;
  return InRanges(kWide, c) ? 2 : 1;
}

std::size_t LineRows(std::string_view utf8, int columns) {
  if (columns < 1) columns = 1;
  std::size_t rows = 1;
  int column = 0;  // columns used on the current row
  while (!utf8.empty()) {
    std::size_t length;
    const char32_t c = NextCodePoint(utf8, length);
    utf8.remove_prefix(length);
    if (c == '\t') {
      if (column == columns) {
        ++rows;
        column = 0;
      }
      column = std::min(columns, (column / kTabStop + 1) * kTabStop);
      continue;
    }
    const int width = std::min(CharacterColumns(c), columns);
    if (column + width > columns) {
      ++rows;
      column = 0;
    }
    column += width;
  }
  return rows;
}

std::size_t PrefixFitting(std::string_view utf8, int columns) {
  std::size_t fitting = 0;
  int used = 0;
  while (fitting < utf8.size()) {
    std::size_t length;
    const char32_t c = NextCodePoint(utf8.substr(fitting), length);
    const int width = c == '\t' ? kTabStop - used % kTabStop : CharacterColumns(c);
    if (used + width > columns) break;
    used += width;
    fitting += length;
  }
  return fitting;
}

std::size_t TextRows(std::string_view utf8, int columns) {
  std::size_t rows = 0;
  for (;;) {
    const std::size_t lf = utf8.find('\n');
    rows += LineRows(utf8.substr(0, lf), columns);
    if (lf == std::string_view::npos) return rows;
    utf8.remove_prefix(lf + 1);
  }
}

}  // namespace view
