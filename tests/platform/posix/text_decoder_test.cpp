// The converters of iconv: a whole text at a time, each from the initial
// state, and the names that never reach iconv.
#include "platform/text_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(SystemConverter, ConvertsWholeTextsOrNothing) {
  std::unique_ptr<platform::TextConverter> converter =
      platform::OpenSystemConverter("ISO2022JP2", "ISO-2022-JP-2");
  ASSERT_NE(converter, nullptr);
  std::string utf8 = "kept";
  EXPECT_TRUE(converter->Convert("\x1b$(DB/", utf8));
  EXPECT_EQ(utf8, "kept\xe6\x98\xb9");
  // A pair cut off, and a pair that is no character: nothing appended.
  EXPECT_FALSE(converter->Convert("\x1b$(DB", utf8));
  EXPECT_FALSE(converter->Convert("\x1b$(D!!", utf8));
  EXPECT_EQ(utf8, "kept\xe6\x98\xb9");
  // Each text starts in ASCII, whatever the one before designated.
  EXPECT_TRUE(converter->Convert("B/", utf8));
  EXPECT_EQ(utf8,
            "kept\xe6\x98\xb9"
            "B/");
}

TEST(SystemConverter, ANameWithMoreThanASetIsRefused) {
  EXPECT_EQ(platform::OpenSystemConverter("UTF8//TRANSLIT", "UTF-8//TRANSLIT"), nullptr);
  EXPECT_EQ(platform::OpenSystemDecoder("UTF8//IGNORE", "UTF-8//IGNORE"), nullptr);
  EXPECT_EQ(platform::OpenSystemDecoder("", ""), nullptr);
}

// Glibc's EUC-JP lacks code page 932's rows; EUC-JP-MS, opened for it, has
// them.
TEST(SystemDecoder, EucJpHasTheRowsOfWindows) {
  std::unique_ptr<platform::TextDecoder> decoder = platform::OpenSystemDecoder("EUCJP", "EUC-JP");
  ASSERT_NE(decoder, nullptr);
  std::string utf8;
  decoder->Feed("\xad\xa1", utf8);
  decoder->Finish(utf8);
  EXPECT_EQ(utf8, u8"①");
}

}  // namespace
