// The blocks in which Unicode text goes to the console: never a character
// cut.
#include <gtest/gtest.h>

#include <string>

#include "platform/console_charset.h"

namespace {

TEST(Utf8BlockSize, EndsBeforeACharacterThatTheBoundWouldCut) {
  const std::size_t bound = platform::kConvertedBlockBytes;
  const std::string kanji = "\xe8\xa1\xa8";  // three bytes
  EXPECT_EQ(platform::Utf8BlockSize(std::string(bound, 'a')), bound);
  EXPECT_EQ(platform::Utf8BlockSize(std::string(bound + 1, 'a')), bound);
  // The character starts at bound - 3 (ends at the bound), bound - 2, bound - 1, bound.
  for (std::size_t start : {bound - 3, bound - 2, bound - 1, bound}) {
    const std::string text = std::string(start, 'a') + kanji + "z";
    EXPECT_EQ(platform::Utf8BlockSize(text), start + 3 <= bound ? start + 3 : start) << start;
  }
}

}  // namespace
