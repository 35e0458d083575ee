// How list and search show and find the stored LIST lines: against the
// record of each line, and against a search of each name by itself.
#include "shell/group_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"

namespace {

std::string AsRecordShowsIt(const std::string& line) {
  CNNTP::CGroup group{line};
  return group.GetName() + " " + std::to_string(group.GetFirst()) + " " +
         std::to_string(group.GetLast());
}

TEST(GroupEntryText, IsNameAndNumbersWhateverTheLineLooksLike) {
  const char* const lines[] = {
      "comp.lang.c 3000 1 y",
      "comp.lang.c 3000 1",
      "a 0001 2 y",
      "a 1 0002",
      "a  1 2",
      "a 1  2",
      "a 1 2  y",
      "a 1 2y",
      "a 1",
      "a 1 ",
      "a",
      "",
      " lead 1 2",
      "a +1 2",
      "a -0 5",
      "a -3 -4 n",
      "x -3 99999999999",
      "x 2147483647 -2147483648",
      "x -99999999999 0",
      "name\t5 7 9",
      "a 1x 2",
      "a 12 3",
      "a 1 23",
  };
  for (const std::string line : lines) {
    std::string scratch;
    EXPECT_EQ(GroupEntryText(line, scratch), AsRecordShowsIt(line)) << line;
  }
}

TEST(GroupEntryText, PlainLinesAreShownFromThemselves) {
  for (const std::string line : {"a.b 12 3 y", "a.b 12 3", "a.b 12 3y", "a.b -5 0 m",
                                 "a.b 2147483647 -2147483648 y", " 1 2"}) {
    std::string scratch;
    const std::string_view text = GroupEntryText(line, scratch);
    EXPECT_EQ(text.data(), line.data()) << line;
    EXPECT_TRUE(scratch.empty()) << line;
  }
  // One byte short of the text, or a number written otherwise: made anew.
  for (const std::string line :
       {"a.b 12 ", "a.b 012 3", "a.b 12  3", "a.b 12 03", "a.b 2147483648 3", "a.b 1 -0"}) {
    std::string scratch;
    EXPECT_NE(GroupEntryText(line, scratch).data(), line.data()) << line;
  }
}

// The entries whose names hold the keyword, found one by one.
std::vector<std::size_t> NamedOneByOne(const CGroupStore& groups, const std::string& keyword) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < groups.Size(); ++i) {
    if (groups[i].GetName().find(keyword) != std::string_view::npos) found.push_back(i);
  }
  return found;
}

// Thrown by a visitor told of more entries than the store holds: the search
// came back to an entry it had found.
struct FoundAgain {};

// The entries ForEachGroupNamed finds, each noted once; "again" when it
// finds more than the store holds.
std::vector<std::size_t> Named(const CGroupStore& groups, const std::string& keyword) {
  std::vector<std::size_t> found;
  try {
    ForEachGroupNamed(groups, keyword, [&found, &groups](std::size_t i) {
      if (found.size() == groups.Size()) throw FoundAgain{};
      found.push_back(i);
    });
  } catch (const FoundAgain&) {
    ADD_FAILURE() << keyword << ": the search found entry " << found.back() << " again";
  }
  return found;
}

TEST(ForEachGroupNamed, GoesOnFromTheEntryAfterEachHit) {
  // A keyword in every name, in the one name, in the first or the last:
  // each entry found once, in order.
  CGroupStore groups;
  for (const char* line : {"a.x 1 2", "b.x 3 4", "c.x 5 6"}) groups.Append(line);
  const struct {
    std::string keyword;
    std::vector<std::size_t> found;
  } cases[] = {
      {".x", {0, 1, 2}}, {"a", {0}}, {"c.x", {2}}, {"x", {0, 1, 2}}, {"b.x", {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Named(groups, c.keyword), c.found) << c.keyword;
}

TEST(ForEachGroupNamed, FindsWhatASearchOfEachNameFinds) {
  CGroupStore groups;
  for (const char* line : {"ab 1 2 y", "cd 3 4 y", "", "abab 12 12", "x.ab", "b 1 2", "ab",
                           "abc 1 ab", " ab 1 2", "a", "b 5 6", "zab 1 2", "ab"}) {
    groups.Append(line);
  }
  // "ba" and "bc" run across two entries, "12" and "1 2" are only in the
  // numbers, "b 1" runs past a name's end, and "ab" is in many names, some
  // twice and one at the very end of the bytes.
  for (const std::string keyword :
       {"ab", "ba", "bc", "cd", "12", "1 2", "b 1", "a", "b", "x.ab", "zab", "abc", "abcd", "q"}) {
    EXPECT_EQ(Named(groups, keyword), NamedOneByOne(groups, keyword)) << keyword;
  }
}

TEST(ForEachGroupNamed, AnEmptyStoreOrKeywordFindsNothing) {
  CGroupStore groups;
  std::size_t calls = 0;
  ForEachGroupNamed(groups, "a", [&calls](std::size_t) { ++calls; });
  groups.Append("a 1 2");
  ForEachGroupNamed(groups, "", [&calls](std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0u);
}

}  // namespace
