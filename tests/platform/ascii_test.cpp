// The ASCII scan at the edges of its blocks, and case folding that leaves
// every byte but the ASCII letters alone.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text is checked for ASCII one word, then sixty-four and eight bytes at a
// time: a byte above 0x7F first or last in texts one under, at and one over
// those sizes is found, from any start.
TEST(Ascii, AByteAboveAsciiIsFoundAtEitherEndOfEveryBlock) {
  for (std::size_t size : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 71u, 72u, 73u, 127u, 128u, 129u}) {
    const std::string ascii(size, 'a');
    EXPECT_TRUE(platform::IsAscii(ascii)) << size;
    EXPECT_EQ(platform::AsciiEnd(ascii), size);
    for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
      std::string text = ascii;
      text[at] = '\x80';
      EXPECT_FALSE(platform::IsAscii(text)) << size << ' ' << at;
      EXPECT_EQ(platform::AsciiEnd(text), at) << size << ' ' << at;
      for (std::size_t from = 0; from <= at; ++from)
        ASSERT_EQ(platform::AsciiEnd(text, from), at) << size << ' ' << at << ' ' << from;
    }
  }
  EXPECT_TRUE(platform::IsAscii(""));
}

TEST(Ascii, OnlyAsciiLettersChangeCase) {
  const std::string bytes = "@AZ[`az{\x80\xc1\xe1\x93\xfa";
  std::string upper, lower;
  for (char c : bytes) {
    upper += platform::AsciiToUpper(c);
    lower += platform::AsciiToLower(c);
  }
  EXPECT_EQ(upper, "@AZ[`AZ{\x80\xc1\xe1\x93\xfa");
  EXPECT_EQ(lower, "@az[`az{\x80\xc1\xe1\x93\xfa");
  EXPECT_TRUE(platform::EqualsIgnoringAsciiCase("Message-ID", "message-id"));
  EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("message-id", "message-i"));
  EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("\xc1", "\xe1"));
  EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("[", "{"));
}

}  // namespace
