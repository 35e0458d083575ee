// The room of a page: how many lines go out before the pager asks.
#include "shell/pager.h"

#include <gtest/gtest.h>

namespace {

// How many lines of |rows| each go out on a new screen of |screenRows|
// before the room is full, out of |lines|.
std::size_t LinesBeforeTheQuestion(int screenRows, std::size_t rows, std::size_t lines) {
  CPageRoom room;
  room.NewScreen(screenRows);
  std::size_t shown = 0;
  while (shown < lines && room.Take(rows)) ++shown;
  return shown;
}

TEST(PageRoom, AScreenHoldsAllButItsLastRow) {
  // 24 rows: 23 for the output, the last for the question. Output of
  // height - 1 lines goes out whole; height and height + 1 stop after
  // height - 1.
  EXPECT_EQ(LinesBeforeTheQuestion(24, 1, 23), 23u);
  EXPECT_EQ(LinesBeforeTheQuestion(24, 1, 24), 23u);
  EXPECT_EQ(LinesBeforeTheQuestion(24, 1, 25), 23u);
  // Lines of two rows: 11 of them fill 22 rows, and the 12th would not fit
  // in the one left.
  EXPECT_EQ(LinesBeforeTheQuestion(24, 2, 100), 11u);
  EXPECT_EQ(LinesBeforeTheQuestion(25, 2, 100), 12u);
}

TEST(PageRoom, TheFirstLineOfAScreenGoesOutWhateverItsLength) {
  EXPECT_EQ(LinesBeforeTheQuestion(24, 40, 2), 1u);
  // A screen of one row still shows a line at a time.
  EXPECT_EQ(LinesBeforeTheQuestion(1, 1, 5), 1u);
  EXPECT_EQ(LinesBeforeTheQuestion(2, 1, 5), 1u);
}

TEST(PageRoom, OneMoreLineLetsOneLineOfAnyLengthOut) {
  CPageRoom room;
  room.NewScreen(3);
  EXPECT_TRUE(room.Take(1));
  EXPECT_TRUE(room.Take(1));
  EXPECT_FALSE(room.Take(1));
  room.OneMoreLine();
  EXPECT_TRUE(room.Take(5));
  EXPECT_FALSE(room.Take(1));
  room.OneMoreLine();
  EXPECT_TRUE(room.Take(1));
  EXPECT_FALSE(room.Take(1));
  room.NewScreen(3);
  EXPECT_TRUE(room.Take(2));
  EXPECT_FALSE(room.Take(1));
}

}  // namespace
