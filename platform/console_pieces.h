// The pieces in which a long text goes to a Windows console. Windows has
// documented console writes as taking their buffer from a shared heap of
// 64 KB, so that a larger write can fail as a whole; a piece stays well below
// that. Each piece ends at a line end where the text has one within reach,
// and never inside a double-byte character, a surrogate pair or a CR LF.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The most that one piece holds: bytes of code page 932 text, or UTF-16
// code units (as many bytes as the first).
constexpr std::size_t kConsolePieceBytes = 32 * 1024;
constexpr std::size_t kConsolePieceUnits = kConsolePieceBytes / 2;

// How much of |text| the next piece takes: all of it when it fits.
std::size_t ConsolePieceSize(std::string_view text);
std::size_t ConsolePieceSize(std::wstring_view text);

}  // namespace platform
