// The length told by a UTF-8 first byte, on both sides of each bound.
#include "platform/utf8_lead.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Lead, EachBoundOfTheFirstByteGivesItsLength) {
  const struct {
    unsigned char lead;
    std::size_t length;
  } cases[] = {
      {0x00, 1}, {0x7f, 1}, {0x80, 1}, {0xbf, 1},  // ASCII; a continuation byte
      {0xc0, 2}, {0xc1, 2}, {0xdf, 2}, {0xe0, 3}, {0xef, 3}, {0xf0, 4}, {0xf4, 4}, {0xff, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::Utf8CharacterLength(c.lead), c.length) << int{c.lead};
}

}  // namespace
