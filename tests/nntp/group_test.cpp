#include <gtest/gtest.h>

#include "nntp/nntp.h"

namespace {

TEST(CGroup, DefaultMeansNoGroupSelected) {
  CNNTP::CGroup group;
  EXPECT_EQ(group.GetName(), "");
  EXPECT_EQ(group.GetFirst(), -1);
  EXPECT_EQ(group.GetLast(), -1);
}

TEST(CGroup, ParsesListLines) {
  const struct {
    const char* line;
    const char* name;
    int first;
    int last;
  } cases[] = {
      {"comp.lang.c 3000 1 y", "comp.lang.c", 3000, 1},
      {"a.b    20   10    n", "a.b", 20, 10},
      {"nospace", "nospace", 0, 0},
      {"name\t5 7 9", "name\t5", 7, 9},
      // A tab is no separator: between spaces it is a field of its own.
      {"tab.sep \t 5 7 y", "tab.sep", 0, 5},
      {"tab.sep\t 5 7 y", "tab.sep\t", 5, 7},
      {" lead 1 2", "", 0, 1},
      {"x abc 4", "x", 0, 4},
      {"x 5", "x", 5, 0},
      {"x -3 99999999999", "x", -3, 2147483647},
      {"..", "..", 0, 0},
  };
  for (const auto& c : cases) {
    CNNTP::CGroup group{std::string(c.line)};
    EXPECT_EQ(group.GetName(), c.name) << c.line;
    EXPECT_EQ(group.GetFirst(), c.first) << c.line;
    EXPECT_EQ(group.GetLast(), c.last) << c.line;
  }
}

TEST(CGroup, KeepsNamesOfEveryLengthWhole) {
  // Around the length that a string holds without storage of its own, and far
  // beyond it; with the numbers after the name, and as the whole line.
  for (std::size_t length : {15u, 16u, 17u, 300u}) {
    std::string name(length, 'n');
    name.front() = 'a';
    name.back() = 'z';
    CNNTP::CGroup listed{name + " 42 7 y"};
    EXPECT_EQ(listed.GetName(), name) << length;
    EXPECT_EQ(listed.GetFirst(), 42) << length;
    EXPECT_EQ(listed.GetLast(), 7) << length;
    EXPECT_EQ(CNNTP::CGroup{name}.GetName(), name) << length;
  }
}

}  // namespace
