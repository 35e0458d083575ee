#include "console_pieces.h"

#include "console_charset.h"

namespace platform {

namespace {

// The units of the character that starts with |unit|.
std::size_t CharacterUnits(char unit) {
  return IsShiftJisLeadByte(static_cast<unsigned char>(unit)) ? 2 : 1;
}

std::size_t CharacterUnits(wchar_t unit) { return unit >= 0xd800 && unit <= 0xdbff ? 2 : 1; }

template <typename Char>
std::size_t PieceSize(std::basic_string_view<Char> text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  const std::size_t lineEnd = text.substr(0, limit).rfind(Char('\n'));
  if (lineEnd != std::basic_string_view<Char>::npos) return lineEnd + 1;
  // A line longer than a piece: cut it after the last whole character that
  // fits, and before a CR whose LF would be left for the next piece.
  std::size_t end = 0;
  while (end + CharacterUnits(text[end]) <= limit) end += CharacterUnits(text[end]);
  if (end > 1 && text[end - 1] == Char('\r') && text[end] == Char('\n')) --end;
  return end;
}

}  // namespace

std::size_t ConsolePieceSize(std::string_view text) { return PieceSize(text, kConsolePieceBytes); }

std::size_t ConsolePieceSize(std::wstring_view text) { return PieceSize(text, kConsolePieceUnits); }

}  // namespace platform
