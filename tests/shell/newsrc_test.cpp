// The .newsrc model: reading ranges as tin and slrn write them, odd ones
// included, and writing the file back with every unchanged line as it was.
#include "shell/newsrc.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using newsrc::Changes;
using newsrc::File;
using newsrc::ReadSet;

TEST(ReadSet, ParsesOddRangesIntoDisjointOnes) {
  const struct {
    const char* text;
    const char* formatted;
  } cases[] = {
      {"1-4,7", "1-4,7"},
      {"1-3,2-5,9", "1-5,9"},
      {"9,1-3,4", "1-4,9"},
      {"0", "0"},
      {"", ""},
      {" ", ""},
      {",,1,,", "1"},
      {" 1 - 3 , 5 ", "1-3,5"},
      {"5-3", ""},  // a reversed range marks nothing
      {"5-3,4", "4"},
      {"1-1", "1"},
      {"3,2,1", "1-3"},
      {"99999999999999999999999999", "9223372036854775807"},
      {"1-99999999999999999999999999,5", "1-9223372036854775807"},
  };
  for (const auto& c : cases) {
    ReadSet set;
    ASSERT_TRUE(set.Parse(c.text)) << c.text;
    EXPECT_EQ(set.Format(), c.formatted) << c.text;
  }
}

TEST(ReadSet, RefusesWhatIsNoRangeAndStaysAsItWas) {
  for (const char* text : {"a", "1-", "-1", "1-2-3", "1 2", "1;2", "1-x", "+1"}) {
    ReadSet set;
    set.Add(7);
    EXPECT_FALSE(set.Parse(text)) << text;
    EXPECT_EQ(set.Format(), "7") << text;
  }
}

TEST(ReadSet, AddJoinsNeighboursAndCountsAtTheEdges) {
  ReadSet set;
  set.Add(5);
  set.Add(7);
  EXPECT_EQ(set.Format(), "5,7");
  set.Add(6);  // fills the gap: one range
  EXPECT_EQ(set.Format(), "5-7");
  set.Add(4);
  set.Add(8);
  EXPECT_EQ(set.Format(), "4-8");
  set.Add(20, 30);
  set.Add(1, 25);
  EXPECT_EQ(set.Format(), "1-30");
  set.Add(std::numeric_limits<ReadSet::Number>::max());
  set.Add(std::numeric_limits<ReadSet::Number>::max() - 1);
  EXPECT_EQ(set.Ranges().size(), 2u);
  EXPECT_FALSE(set.Contains(0));
  EXPECT_TRUE(set.Contains(1));
  EXPECT_TRUE(set.Contains(30));
  EXPECT_FALSE(set.Contains(31));
  EXPECT_EQ(set.CountIn(29, 32), 2);
  EXPECT_EQ(set.CountIn(0, 0), 0);
}

TEST(ReadSet, FirstMissingSkipsWholeRanges) {
  ReadSet set;
  ASSERT_TRUE(set.Parse("1-10,12-20"));
  EXPECT_EQ(set.FirstMissing(1, 30), 11);
  EXPECT_EQ(set.FirstMissing(12, 30), 21);
  EXPECT_EQ(set.FirstMissing(12, 20), std::nullopt);
  EXPECT_EQ(set.FirstMissing(0, 5), 0);
  EXPECT_EQ(set.FirstMissing(5, 4), std::nullopt);
}

// A file as tin writes it: options first, subscribed and unsubscribed
// groups, one with nothing read, CR LF on one line, no line end on the last.
const char kTinFile[] =
    "options -n all,!junk\n"
    "fj.comp.lang.c: 1-120,125,130-131\n"
    "fj.rec.games! 1-4,7\n"
    "japan.test:\n"
    "\n"
    "fj.news.misc: 1-3,2-5,9\r\n"
    "alt.none! 0";

TEST(NewsrcFile, KeepsEveryLineItDidNotChangeByteForByte) {
  std::size_t bad = 0;
  auto file = File::Parse(kTinFile, bad);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Format(), kTinFile);
  EXPECT_TRUE(file->Find("fj.comp.lang.c")->subscribed);
  EXPECT_FALSE(file->Find("fj.rec.games")->subscribed);
  EXPECT_TRUE(file->Find("fj.news.misc")->read.Contains(4));
  EXPECT_EQ(file->Find("options"), nullptr);
  EXPECT_EQ(file->Subscribed(),
            (std::vector<std::string>{"fj.comp.lang.c", "japan.test", "fj.news.misc"}));

  Changes changes;
  changes.Mark("fj.news.misc", 6, 8);
  changes.Mark("fj.comp.lang.c", 125, 125);  // read already: the line stays
  changes.Subscribe("fj.rec.games", true);
  changes.Mark("fj.new", 3, 3);
  changes.Subscribe("fj.subscribed", true);
  file->Apply(changes);
  EXPECT_EQ(file->Format(),
            "options -n all,!junk\n"
            "fj.comp.lang.c: 1-120,125,130-131\n"
            "fj.rec.games: 1-4,7\n"
            "japan.test:\n"
            "\n"
            "fj.news.misc: 1-9\r\n"
            "alt.none! 0\n"
            "fj.new! 3\n"
            "fj.subscribed:\n");
}

TEST(NewsrcFile, NamesTheFirstLineItCannotRead) {
  const struct {
    const char* text;
    std::size_t line;
  } cases[] = {
      {"a: 1\nb 1-3\n", 2},      {"a: 1\n: 1-3\n", 2},           {"a b: 1\n", 1},
      {"a: 1\r\nb: 1-x\r\n", 2}, {"a: 1\n\nc! 1,,2\nd: +\n", 4}, {"optionsx\n", 1},
  };
  for (const auto& c : cases) {
    std::size_t bad = 0;
    EXPECT_FALSE(File::Parse(c.text, bad)) << c.text;
    EXPECT_EQ(bad, c.line) << c.text;
  }
}

TEST(NewsrcFile, ADuplicateGroupLineIsKeptAndTheFirstCounts) {
  std::size_t bad = 0;
  auto file = File::Parse("g: 1\ng: 1-9\n", bad);
  ASSERT_TRUE(file);
  Changes changes;
  changes.Mark("g", 2, 2);
  file->Apply(changes);
  EXPECT_EQ(file->Format(), "g: 1-2\ng: 1-9\n");
}

TEST(NewsrcFile, AVeryLongLineIsReadAndKept) {
  // 200,000 single numbers, every other one: no two of them join.
  std::string ranges;
  for (int n = 1; n <= 400000; n += 2) ranges += std::to_string(n) + ",";
  const std::string text = "big: " + ranges + "\nnext: 1\n";
  std::size_t bad = 0;
  auto file = File::Parse(text, bad);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Find("big")->read.Ranges().size(), 200000u);
  EXPECT_EQ(file->Format(), text);
  Changes changes;
  changes.Mark("big", 1, 400000);
  file->Apply(changes);
  EXPECT_EQ(file->Format(), "big: 1-400000\nnext: 1\n");
}

}  // namespace
