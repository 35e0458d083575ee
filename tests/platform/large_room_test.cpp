// Room for the large growing buffers: which pages are advised, that room
// around the size where it leaves malloc keeps every byte as it grows, and,
// on Linux, that the large room's mapping carries the advice.
#include "platform/large_room.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

using platform::kLargeRoomBytes;

TEST(LargeRoomPages, OnlyWholePagesOfLargeRoom) {
  constexpr std::size_t kPage = 4096;
  struct Case {
    std::size_t begin, size, first, end;
  };
  for (const Case c : std::initializer_list<Case>{
           {0, kLargeRoomBytes - 1, 0, 0},
           {0, kLargeRoomBytes, 0, kLargeRoomBytes},
           {0, kLargeRoomBytes + 1, 0, kLargeRoomBytes},
           {16, kLargeRoomBytes, kPage, kLargeRoomBytes},
           {kPage - 1, kLargeRoomBytes + 1, kPage, kLargeRoomBytes + kPage},
           {kPage, kLargeRoomBytes - 1, kPage, kPage},
       }) {
    const platform::PageRange pages = platform::LargeRoomPages(c.begin, c.size, kPage);
    if (c.first == c.end) {
      EXPECT_EQ(pages.begin, pages.end) << c.begin << " " << c.size;
    } else {
      EXPECT_EQ(pages.begin, c.first) << c.begin << " " << c.size;
      EXPECT_EQ(pages.end, c.end) << c.begin << " " << c.size;
    }
  }
}

void Fill(unsigned char* p, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) p[i] = static_cast<unsigned char>(i * 7 + i / 4096);
}

bool Holds(const unsigned char* p, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] != static_cast<unsigned char>(i * 7 + i / 4096)) return false;
  }
  return true;
}

TEST(ResizeRoom, KeepsEveryByteAcrossTheLargeSize) {
  // From room below, at and above the large size to room below, at and
  // above it, and on to twice as much: each step keeps what was written.
  for (std::size_t first :
       {kLargeRoomBytes / 2, kLargeRoomBytes - 1, kLargeRoomBytes, kLargeRoomBytes + 1}) {
    for (std::size_t second : {kLargeRoomBytes - 1, kLargeRoomBytes, kLargeRoomBytes + 1}) {
      if (second < first) continue;
      void* room = platform::ResizeRoom(nullptr, 0, first);
      ASSERT_NE(room, nullptr);
      Fill(static_cast<unsigned char*>(room), 0, first);
      room = platform::ResizeRoom(room, first, second);
      ASSERT_NE(room, nullptr);
      Fill(static_cast<unsigned char*>(room), first, second);
      room = platform::ResizeRoom(room, second, 2 * second + 3);
      ASSERT_NE(room, nullptr);
      Fill(static_cast<unsigned char*>(room), second, 2 * second + 3);
      EXPECT_TRUE(Holds(static_cast<unsigned char*>(room), 2 * second + 3))
          << first << " " << second;
      platform::FreeRoom(room, 2 * second + 3);
    }
  }
}

#ifdef __linux__
// The flags of the mapping that holds |address|, as /proc/self/smaps shows
// them ("rd wr mr mw me ac hg" and so on); empty when none does.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
    } else if (inside && line.compare(0, 8, "VmFlags:") == 0) {
      return line.substr(8) + " ";
    }
  }
  return "";
}

TEST(ResizeRoom, LargeRoomIsAdvisedForHugePagesOnLinux) {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(mode, modes);
  if (modes.find("[never]") != std::string::npos || modes.empty()) {
    GTEST_SKIP() << "this system has no transparent huge pages for programs to ask for";
  }
  void* large = platform::ResizeRoom(nullptr, 0, kLargeRoomBytes);
  void* small = platform::ResizeRoom(nullptr, 0, kLargeRoomBytes - 1);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(MappingFlags(large).find(" hg "), std::string::npos) << MappingFlags(large);
  // malloc's room is left as malloc made it.
  EXPECT_EQ(MappingFlags(small).find(" hg "), std::string::npos) << MappingFlags(small);
  platform::FreeRoom(large, kLargeRoomBytes);
  platform::FreeRoom(small, kLargeRoomBytes - 1);
}
#endif

}  // namespace
