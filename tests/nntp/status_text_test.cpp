// The status text built a line at a time: exact bytes around its first room,
// and few growths however long it gets.
#include "nntp/status_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

#include "tests/support/same_bytes.h"

namespace {

TEST(AppendLineWithCrlf, KeepsEveryByteAroundTheFirstRoom) {
  // The text reaches kStatusFirstRoom - 1, exactly kStatusFirstRoom, and
  // one byte past it with its last line.
  for (std::size_t total : {kStatusFirstRoom - 1, kStatusFirstRoom, kStatusFirstRoom + 1}) {
    std::string text, expected;
    std::size_t n = 0;
    // At least 3 bytes are left inside the loop, so the unsigned subtraction cannot wrap and a
    // line holds at least one byte. The last line is cut to land on the total. With 73 left, a
    // line of 70 would leave 1 byte over and the loop would end short, which the ASSERT_EQ below
    // reports.
    while (expected.size() + 2 < total) {
      // The letter changes from line to line, so a lost or swapped line shows.
      std::string line(std::min<std::size_t>(70, total - expected.size() - 2),
                       static_cast<char>('a' + n++ % 26));
      AppendLineWithCrlf(text, line);
      expected += line + "\r\n";
    }
    ASSERT_EQ(expected.size(), total);
    EXPECT_TRUE(SameBytes(text, expected)) << total;
  }
}

TEST(AppendLineWithCrlf, ALongTextGrowsAFewTimes) {
  std::string text;
  std::set<std::size_t> capacities;
  const std::string line(78, 'x');
  // Each round adds 80 bytes and the loop ends before the text could pass 256 first rooms, so a
  // fourth capacity is never due.
  while (text.size() + line.size() + 2 <= 256 * kStatusFirstRoom) {
    AppendLineWithCrlf(text, line);
    capacities.insert(text.capacity());
  }
  // The first room, sixteen times it, and 256 times it: three capacities,
  // whatever the library.
  EXPECT_LE(capacities.size(), 3u);
  // The set is ordered, so this is the smallest capacity seen: the very first append must already
  // reserve the first room.
  EXPECT_GE(*capacities.begin(), kStatusFirstRoom);
}

// Below kLarge the next room is sixteen times the old one, held between kStatusFirstRoom and
// kLarge. The last row would wrap to 0 if doubled, so it must give SIZE_MAX.
TEST(StatusRoomAfter, SixteenfoldUpToTheLargeRoomThenTwofold) {
  constexpr std::size_t kLarge = kStatusLargeRoom;
  struct Case {
    std::size_t room, next;
  };
  for (const Case c : std::initializer_list<Case>{
           {0, kStatusFirstRoom},
           {15, kStatusFirstRoom},
           {kStatusFirstRoom / 16 - 1, kStatusFirstRoom},
           {kStatusFirstRoom / 16, kStatusFirstRoom},
           {kStatusFirstRoom / 16 + 1, 16 * (kStatusFirstRoom / 16 + 1)},
           {kStatusFirstRoom, 16 * kStatusFirstRoom},
           {kLarge / 16 - 1, 16 * (kLarge / 16 - 1)},
           {kLarge / 16, kLarge},
           {kLarge / 16 + 1, kLarge},
           {kLarge - 1, kLarge},
           {kLarge, 2 * kLarge},
           {kLarge + 1, 2 * kLarge + 2},
           {SIZE_MAX / 2 + 1, SIZE_MAX},
       }) {
    EXPECT_EQ(StatusRoomAfter(c.room), c.next) << c.room;
  }
}

TEST(ReserveStatusRoom, KeepsTheTextAndGivesAtLeastWhatIsAsked) {
  std::string text = "220 start\r\n";
  for (std::size_t more : {std::size_t{1}, kStatusFirstRoom - 1, kStatusFirstRoom,
                           kStatusFirstRoom + 1, 40 * kStatusFirstRoom}) {
    // One string serves all rounds, so a later call may find room left by an earlier one.
    ReserveStatusRoom(text, more);
    EXPECT_GE(text.capacity(), text.size() + more);
    EXPECT_EQ(text, "220 start\r\n");
  }
}

TEST(AppendLineWithCrlf, ALineLargerThanTwiceTheRoomFitsAtOnce) {
  std::string text = "220 start";
  // Three first rooms in one line: growing by a single step from a small room would not hold it,
  // so the size needed must count as well.
  const std::string huge(3 * kStatusFirstRoom, 'h');
  AppendLineWithCrlf(text, huge);
  // The 9 is the length of "220 start", which has no line end; the line joins it directly.
  EXPECT_EQ(text.size(), 9 + huge.size() + 2);
  EXPECT_EQ(text.compare(9, huge.size(), huge), 0);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

}  // namespace
