// The group store: entry lines kept whole and in order while the buffer
// grows, and the walk by offset that the search uses.
#include "nntp/group_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const CGroupStore& store) {
  std::vector<std::string> lines;
  for (const CGroupStore::Entry entry : store) lines.emplace_back(entry.GetLine());
  return lines;
}

// Lines of |length| bytes each, every one different, whose bytes add up to
// |total|: the last one takes what is left.
std::vector<std::string> LinesTotalling(std::size_t total, std::size_t length) {
  std::vector<std::string> lines;
  for (std::size_t used = 0; used < total; used += lines.back().size()) {
    std::string line = std::to_string(lines.size()) + " ";
    line.resize(std::min(length, total - used), 'x');
    lines.push_back(line);
  }
  return lines;
}

TEST(CGroupStore, KeepsEveryLineWholeAcrossEachGrowth) {
  const std::size_t first = CGroupStore::kFirstBytes;
  for (std::size_t total :
       {first - 1, first, first + 1, 2 * first - 1, 2 * first, 2 * first + 1, 4 * first + 1}) {
    CGroupStore store;
    const std::vector<std::string> lines = LinesTotalling(total, 37);
    for (const std::string& line : lines) store.Append(line);
    EXPECT_EQ(Lines(store), lines) << total;
    EXPECT_EQ(store.Bytes().size(), total) << total;
  }
}

TEST(CGroupStore, KeepsEveryEntryAcrossEachGrowthOfTheIndex) {
  const std::size_t first = CGroupStore::kFirstEntries;
  for (std::size_t count : {first - 1, first, first + 1, 2 * first + 1}) {
    CGroupStore store;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
      // Short lines and empty ones, so that the index grows before the bytes.
      lines.push_back(i % 3 == 0 ? std::string() : std::to_string(i));
      store.Append(lines.back());
    }
    EXPECT_EQ(store.Size(), count);
    EXPECT_EQ(Lines(store), lines) << count;
  }
}

TEST(CGroupStore, TakesALineLargerThanTwiceWhatItHolds) {
  CGroupStore store;
  store.Append("a 1 2 y");
  const std::string huge(3 * CGroupStore::kFirstBytes + 1, 'h');
  store.Append(huge);
  store.Append("b 3 4 y");
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"a 1 2 y", huge, "b 3 4 y"}));
}

TEST(CGroupStore, EmptyLinesAreEntriesOfTheirOwn) {
  CGroupStore store;
  for (const char* line : {"", "a", "", "", "bc", ""}) store.Append(line);
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"", "a", "", "", "bc", ""}));
  EXPECT_EQ(store.Bytes(), "abc");
  // Each byte belongs to the entry that holds it, never to an empty one.
  EXPECT_EQ(store.EntryAt(0), 1u);
  EXPECT_EQ(store.EntryAt(1), 4u);
  EXPECT_EQ(store.EntryAt(2), 4u);
  EXPECT_EQ(store.StartOf(4), 1u);
  EXPECT_EQ(store.EndOf(4), 3u);
}

TEST(CGroupStore, EntryAtFindsTheHolderFromEveryStartNotPastIt) {
  // Entries of many lengths, empty ones among them, enough of them for the
  // doubling steps to overshoot the end (1, 2, 4, ... past 40 entries) and to
  // land on every kind of entry.
  CGroupStore store;
  std::vector<std::size_t> holder;  // the entry holding each byte, by hand
  for (std::size_t i = 0; i < 40; ++i) {
    const std::size_t length = (i * 7) % 5;  // 0 to 4
    store.Append(std::string(length, static_cast<char>('a' + i % 26)));
    holder.insert(holder.end(), length, i);
  }
  ASSERT_EQ(store.Bytes().size(), holder.size());
  for (std::size_t offset = 0; offset < holder.size(); ++offset) {
    for (std::size_t from = 0; from <= holder[offset]; ++from) {
      ASSERT_EQ(store.EntryAt(offset, from), holder[offset]) << offset << " from " << from;
    }
  }
  EXPECT_EQ(store.EntryAt(holder.size(), 0), store.Size());
  EXPECT_EQ(store.EntryAt(holder.size(), store.Size()), store.Size());
}

TEST(CGroupStore, ClearedStoreHoldsOnlyWhatFollows) {
  CGroupStore store;
  for (const std::string& line : LinesTotalling(3 * CGroupStore::kFirstBytes, 40)) {
    store.Append(line);
  }
  store.Clear();
  EXPECT_TRUE(store.Empty());
  EXPECT_EQ(store.begin(), store.end());
  store.Append("only 1 2");
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"only 1 2"}));
  EXPECT_EQ(store.Bytes(), "only 1 2");
}

TEST(CGroupStore, EntriesReadTheirFieldsAsAGroupRecordDoes) {
  CGroupStore store;
  store.Append("comp.lang.c  0003000 1 y");
  store.Append("name\t5 7 9");
  store.Append(" lead 1 2");
  EXPECT_EQ(store[0].GetName(), "comp.lang.c");
  EXPECT_EQ(store[0].GetFirst(), 3000);
  EXPECT_EQ(store[0].GetLast(), 1);
  EXPECT_EQ(store[1].GetName(), "name\t5");
  EXPECT_EQ(store[1].GetFirst(), 7);
  EXPECT_EQ(store[2].GetName(), "");
  EXPECT_EQ(store[2].GetFirst(), 0);
  EXPECT_EQ(store[2].GetLast(), 1);
}

}  // namespace
