/*
 * Formats through vsnprintf with a fixed cap, as the caller passes no buffer size.
 */
#include <cstdarg>
#include <cstdio>

#include "winuser.h"

int wsprintfA(char* out, const char* format, ...) {
  constexpr std::size_t kWindowsLimit = 1024;
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(out, kWindowsLimit + 1, format, args);
  va_end(args);
  if (n < 0) return n;
  // vsnprintf returns the untruncated length, so 1500 becomes 1024, the count stored.
  return n > static_cast<int>(kWindowsLimit) ? static_cast<int>(kWindowsLimit) : n;
}
