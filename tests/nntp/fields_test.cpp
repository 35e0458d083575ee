// The fields of a server line: only the byte 0x20 separates, and a run of
// spaces is one separator.
#include "nntp/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Every field TakeField gives from |line|, until nothing is left.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  // A line of n bytes has at most n fields; more turns means no progress.
  for (std::size_t turns = 0; !line.empty() && turns <= 64; ++turns)
    fields.emplace_back(TakeField(line));
  return fields;
}

TEST(TakeField, SplitsAtRunsOfSpacesOnly) {
  using Split = std::vector<std::string>;
  const struct {
    std::string_view line;
    Split fields;
  } cases[] = {
      {"211 42 3000 3041 comp.lang.c", {"211", "42", "3000", "3041", "comp.lang.c"}},
      {"a   b", {"a", "b"}},
      {"a b   ", {"a", "b"}},
      {"x", {"x"}},
      {"", {}},
      // A field at the front is empty when the line begins with a space.
      {" a", {"", "a"}},
      // Tabs, CR and other bytes belong to the field they stand in.
      {"a\tb c\r", {"a\tb", "c\r"}},
      {"\x81\x40 \x82\xa0", {"\x81\x40", "\x82\xa0"}},
      {std::string_view("a\0b c", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fields(c.line), c.fields) << c.line;
}

TEST(TakeField, LeavesTheRestFromTheNextFieldOn) {
  std::string_view rest = "group  name 12 ";
  EXPECT_EQ(TakeField(rest), "group");
  EXPECT_EQ(rest, "name 12 ");
  EXPECT_EQ(TakeField(rest), "name");
  EXPECT_EQ(TakeField(rest), "12");
  EXPECT_EQ(rest, "");
  // Past the end every field is empty and the rest stays empty.
  EXPECT_EQ(TakeField(rest), "");
  EXPECT_EQ(rest, "");
}

TEST(SkipSpaces, RemovesOnlyTheLeadingSpaces) {
  const struct {
    std::string_view line;
    std::string_view rest;
  } cases[] = {
      {"   211 x", "211 x"}, {"211 ", "211 "}, {"    ", ""}, {"", ""}, {"\t 1", "\t 1"},
  };
  for (const auto& c : cases) {
    std::string_view rest = c.line;
    SkipSpaces(rest);
    EXPECT_EQ(rest, c.rest) << c.line;
  }
}

}  // namespace
