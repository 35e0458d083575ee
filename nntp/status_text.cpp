#include "status_text.h"

#include <algorithm>
#include <cstdint>
#include <new>

std::size_t StatusRoomAfter(std::size_t room) {
  if (room >= kStatusLargeRoom) return room <= SIZE_MAX / 2 ? 2 * room : SIZE_MAX;
  const std::size_t grown = room <= kStatusLargeRoom / 16 ? 16 * room : kStatusLargeRoom;
  return std::max(grown, kStatusFirstRoom);
}

void ReserveStatusRoom(std::string& text, std::size_t more) {
  const std::size_t needed = text.size() + more;
  if (needed <= text.capacity()) return;
  // The rooms are steps of one sequence whatever each call asks for, so
  // that the sizes at which a text grows do not depend on its receives.
  std::size_t room = StatusRoomAfter(text.capacity());
  while (room < needed && room < text.max_size()) room = StatusRoomAfter(room);
  room = std::min(room, text.max_size());
  try {
    text.reserve(room);
    return;
  } catch (const std::bad_alloc&) {
    // Too much address space at once for this system: grow as a string
    // usually does.
  }
  const std::size_t twice = std::max(needed, std::min(2 * text.capacity(), text.max_size()));
  try {
    text.reserve(twice);
  } catch (const std::bad_alloc&) {
    text.reserve(needed);
  }
}

void AppendLineWithCrlf(std::string& text, std::string_view line) {
  ReserveStatusRoom(text, line.size() + 2);
  text.append(line.data(), line.size());
  text.append("\r\n", 2);
}
