// A comparison of two byte strings, however long, that shows where they
// part: their sizes, the first differing offset and the bytes around it,
// escaped. EXPECT_EQ would print megabytes; EXPECT_TRUE(a == b) prints
// nothing of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

inline std::string EscapedBytes(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    }
  }
  return out;
}

inline ::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at > 40 ? at - 40 : 0;
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected; they part at offset " << at << "\n  got:      \""
         << EscapedBytes(actual.substr(from, at - from + 40)) << "\"\n  expected: \""
         << EscapedBytes(expected.substr(from, at - from + 40)) << "\"";
}
