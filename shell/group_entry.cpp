#include "group_entry.h"

#include <cstdint>

namespace {

// |n| in decimal, written backwards from the end of |digits|.
std::string_view Decimal(std::int32_t n, char (&digits)[12]) {
  char* end = digits + sizeof digits;
  char* p = end;
  std::int64_t magnitude = n < 0 ? -static_cast<std::int64_t>(n) : n;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) *--p = '-';
  return std::string_view(p, static_cast<std::size_t>(end - p));
}

}  // namespace

std::string_view GroupEntryText(std::string_view line, std::string& scratch) {
  const ListLineFields fields = ParseListLine(line);
  char firstDigits[12], lastDigits[12];
  const std::string_view first = Decimal(fields.first, firstDigits);
  const std::string_view last = Decimal(fields.last, lastDigits);
  const std::size_t name = fields.name.size();
  const std::size_t size = name + 1 + first.size() + 1 + last.size();
  if (line.size() >= size && line[name] == ' ' &&
      line.compare(name + 1, first.size(), first) == 0 && line[name + 1 + first.size()] == ' ' &&
      line.compare(name + 2 + first.size(), last.size(), last) == 0) {
    return line.substr(0, size);
  }
  scratch.assign(fields.name.data(), name);
  scratch += ' ';
  scratch.append(first.data(), first.size());
  scratch += ' ';
  scratch.append(last.data(), last.size());
  return scratch;
}
