#include "group_entry.h"

#include <cstdint>
#include <cstring>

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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the number at |p| when it is written as it is shown: "0", or
// an optional minus and digits without a leading zero, within the 32-bit
// range; nullptr when it is written any other way (or is no number).
const char* PlainNumberEnd(const char* p, const char* end) {
  const bool negative = p != end && *p == '-';
  const char* digits = negative ? p + 1 : p;
  const char* q = digits;
  while (q != end && IsDigit(*q)) ++q;
  const std::size_t count = static_cast<std::size_t>(q - digits);
  if (count == 0 || (count > 1 && *digits == '0') || (negative && *digits == '0')) return nullptr;
  if (count > 10) return nullptr;
  if (count == 10 && std::memcmp(digits, negative ? "2147483648" : "2147483647", 10) > 0) {
    return nullptr;
  }
  return q;
}

// The length of "name first last" at the front of |line| when the line
// begins with exactly the text shown for it; 0 when it does not.
std::size_t PlainPrefix(std::string_view line) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* space = static_cast<const char*>(std::memchr(begin, ' ', line.size()));
  if (space == nullptr) return 0;
  const char* firstEnd = PlainNumberEnd(space + 1, end);
  if (firstEnd == nullptr || firstEnd == end || *firstEnd != ' ') return 0;
  const char* lastEnd = PlainNumberEnd(firstEnd + 1, end);
  if (lastEnd == nullptr) return 0;
  return static_cast<std::size_t>(lastEnd - begin);
}

}  // namespace

std::string_view GroupEntryText(std::string_view line, std::string& scratch) {
  // The common case costs one pass over the line and no copy.
  if (const std::size_t plain = PlainPrefix(line)) return line.substr(0, plain);
  const ListLineFields fields = ParseListLine(line);
  char firstDigits[12], lastDigits[12];
  const std::string_view first = Decimal(fields.first, firstDigits);
  const std::string_view last = Decimal(fields.last, lastDigits);
  scratch.assign(fields.name.data(), fields.name.size());
  scratch += ' ';
  scratch.append(first.data(), first.size());
  scratch += ' ';
  scratch.append(last.data(), last.size());
  return scratch;
}
