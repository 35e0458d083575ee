// The terminal's size and the clearing of a row, for the pager. (Its keys
// are read in keyboard.cpp, with the Esc poll's, from the same terminal.)
#include "../screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform {

bool StandardOutputScreenSize(ScreenSize& size) {
  winsize window;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 || window.ws_col == 0)
    return false;
  size = {window.ws_row, window.ws_col};
  return true;
}

void ClearCurrentRow() {
  // CR, then the erase to the end of the line (ECMA-48 EL).
  std::string_view clear = "\r\x1b[K";
  while (!clear.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, clear.data(), clear.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    clear.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace platform
