// Memory that a buffer of many megabytes is about to fill: the group list's
// bytes and index, the status text of a whole article.
#pragma once

#include <cstddef>

namespace platform {

// The least room worth the advice: below it the pages are few, and a huge
// page would be held for little data.
constexpr std::size_t kLargeRoomBytes = std::size_t{4} << 20;

// The whole pages of [begin, begin + size) that AdviseLargeRoom advises:
// none (an empty range) when size is below kLargeRoomBytes.
struct PageRange {
  std::size_t begin;
  std::size_t end;
};
PageRange LargeRoomPages(std::size_t begin, std::size_t size, std::size_t pageSize);

// Asks the system to back [begin, begin + size), room not yet written, with
// huge pages where it can: a fresh page costs one fault each, and a buffer
// of many megabytes otherwise takes thousands of them as it fills. Linux
// only (transparent huge pages, when the system lets programs ask); a hint
// elsewhere ignored.
void AdviseLargeRoom(void* begin, std::size_t size);

// Room for an array that only grows: |bytes| of it, keeping the first
// |oldBytes| of |room| (null, 0 for none). Room of kLargeRoomBytes and more
// comes from the system by whole pages, advised as above, and grows by
// moving its pages, not by a copy; smaller room comes from malloc. Null,
// with |room| left as it was, when there is not that much.
void* ResizeRoom(void* room, std::size_t oldBytes, std::size_t bytes);
// Gives back room of |bytes| that ResizeRoom made.
void FreeRoom(void* room, std::size_t bytes);

}  // namespace platform
