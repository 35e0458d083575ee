// Text between a code page and the UTF-16 that the console's calls take.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

constexpr UINT kShiftJis = 932;

// |bytes| of |codePage| in UTF-16, |flags| as MultiByteToWideChar takes
// them; empty when they are not text of it.
inline std::wstring Widened(UINT codePage, std::string_view bytes, DWORD flags = 0) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), size, &wide[0], units);
  return wide;
}

// |wide| in |codePage|, a character that it lacks as its default one.
inline std::string Narrowed(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int units = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(codePage, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), units, &bytes[0], size, nullptr, nullptr);
  return bytes;
}

// The character set in which the reader takes the lines typed at the
// console: code page 932 at a console of 932, UTF-8 at any other.
inline UINT TypedCodePage() { return GetConsoleCP() == kShiftJis ? kShiftJis : CP_UTF8; }

}  // namespace platform
