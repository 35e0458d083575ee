/*
 * Small room lives on the malloc heap and, on Linux, room of kLargeRoomBytes or more in its own
 * anonymous mapping. The byte count alone tells the two apart, so callers must pass back exactly
 * the size they last asked for. Growth across the threshold copies once; beyond it, pages are
 * remapped.
 */
#include "large_room.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

PageRange LargeRoomPages(std::size_t begin, std::size_t size, std::size_t pageSize) {
  if (size < kLargeRoomBytes || pageSize == 0) return {begin, begin};
  // Rounds the start up and the end down, so no page shared with neighbouring data is advised:
  // with 4096-byte pages, begin 4100 and size 4194304 give 8192 to 4198400.
  const std::size_t first = (begin + pageSize - 1) / pageSize * pageSize;
  const std::size_t end = (begin + size) / pageSize * pageSize;
  return first < end ? PageRange{first, end} : PageRange{begin, begin};
}

void AdviseLargeRoom(void* begin, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  static const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const PageRange pages = LargeRoomPages(reinterpret_cast<std::uintptr_t>(begin), size,
                                         static_cast<std::size_t>(pageSize));
  // The result is not examined: without the advice the pages are ordinary.
  if (pages.end > pages.begin) {
    ::madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin, MADV_HUGEPAGE);
  }
#else
  static_cast<void>(begin);
  static_cast<void>(size);
#endif
}

#if defined(__linux__) && defined(MREMAP_MAYMOVE)
namespace {

std::size_t PageSize() {
  static const long pageSize = ::sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? static_cast<std::size_t>(pageSize) : 4096;
}

// Mapping, remapping and unmapping must all round alike, or tail pages would be left behind.
std::size_t WholePages(std::size_t bytes) {
  const std::size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

bool IsLarge(std::size_t bytes) { return bytes >= kLargeRoomBytes; }

}  // namespace

void* ResizeRoom(void* room, std::size_t oldBytes, std::size_t bytes) {
  if (!IsLarge(bytes)) return std::realloc(room, bytes);
  // Near SIZE_MAX the rounding in WholePages would wrap round to a tiny length.
  if (bytes > SIZE_MAX - PageSize()) return nullptr;
  void* grown;
  if (IsLarge(oldBytes)) {
    grown = ::mremap(room, WholePages(oldBytes), WholePages(bytes), MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
  } else {
    grown = ::mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (grown == MAP_FAILED) return nullptr;
    // First-time room is null, which memcpy must not be given even for zero bytes; free accepts
    // it.
    if (oldBytes != 0) std::memcpy(grown, room, oldBytes);
    std::free(room);
  }
  AdviseLargeRoom(grown, WholePages(bytes));
  return grown;
}

void FreeRoom(void* room, std::size_t bytes) {
  if (IsLarge(bytes)) {
    ::munmap(room, WholePages(bytes));
  } else {
    std::free(room);
  }
}
#else
void* ResizeRoom(void* room, std::size_t, std::size_t bytes) { return std::realloc(room, bytes); }

void FreeRoom(void* room, std::size_t) { std::free(room); }
#endif

}  // namespace platform
