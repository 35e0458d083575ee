// The iconv encoder: a character that the set cannot write becomes one '?'
// whatever its length in UTF-8, and the text goes on after it.
#include "platform/text_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(SystemEncoder, EachCharacterTheSetLacksIsOneQuestionMark) {
  std::unique_ptr<platform::TextEncoder> encoder = platform::OpenSystemEncoder("CP932");
  ASSERT_NE(encoder, nullptr);
  const struct {
    const char* utf8;
    const char* sjis;
  } cases[] = {
      {"a\xc3\xa9z", "a?z"},               // U+00E9, two bytes
      {"a\xed\x95\x9cz", "a?z"},           // U+D55C, three bytes
      {"a\xf0\x9f\x98\x80z", "a?z"},       // U+1F600, four bytes
      {"\xf0\x9f\x98\x80\xc3\xa9", "??"},  // one after another, at the end
  };
  for (const auto& c : cases) {
    std::string out = "kept";
    EXPECT_FALSE(encoder->Encode(c.utf8, out)) << c.utf8;
    EXPECT_EQ(out, std::string("kept") + c.sjis) << c.utf8;
  }
  // Then a whole text, from the initial state.
  std::string out;
  EXPECT_TRUE(encoder->Encode("a\xe3\x81\x82", out));
  EXPECT_EQ(out, "a\x82\xa0");
}

}  // namespace
