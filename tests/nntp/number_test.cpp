/*
 * Runs ToNumber over a table of texts, from plain digits to values past either 32-bit limit, which
 * must stick at that limit.
 */
#include "nntp/number.h"

#include <gtest/gtest.h>

namespace {

// The lowest value is written -2147483647 - 1 because 2147483648 alone does not fit a 32-bit int.
TEST(ToNumber, ConvertsAsA32BitAtolThatSaturates) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"123", 123},
      {"  \t42abc", 42},
      {"-17", -17},
      {"+8", 8},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"12 34", 12},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"0000000000000000000000000012", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNumber(c.text), c.value) << c.text;
}

}  // namespace
