#include "../terminal_input.h"

#include <io.h>
#include <windows.h>

#include "../console.h"

namespace platform {

bool IsTerminal(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

EchoOff::EchoOff(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return;
  m_handle = handle;
  m_savedMode = mode;
  m_changed = SetConsoleMode(handle, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

EchoOff::~EchoOff() {
  if (!m_changed) return;
  SetConsoleMode(static_cast<HANDLE>(m_handle), static_cast<DWORD>(m_savedMode));
  // The console showed nothing of the line, not even its end: the next
  // output starts a line of its own.
  WriteStandardOutputLine("");
}

}  // namespace platform
