/*
 * Checks the name and the two numbers that CNNTP::CGroup holds when built from nothing and from
 * one line of text.
 */
#include <gtest/gtest.h>

#include "nntp/nntp.h"

namespace {

TEST(CGroup, DefaultMeansNoGroupSelected) {
  CNNTP::CGroup group;
  EXPECT_EQ(group.GetName(), "");
  EXPECT_EQ(group.GetFirst(), -1);
  EXPECT_EQ(group.GetLast(), -1);
}

// A space ends the name, a tab does not. In " lead 1 2" the name is therefore empty, "lead" is
// read as the first number, 0, and 1 becomes the last.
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

}  // namespace
