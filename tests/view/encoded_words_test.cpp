// Header text: encoded words decoded, raw text in its guessed character set.
#include "view/encoded_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const std::string& field) {
  std::string utf8;
  view::DecodeHeaderText(field, utf8);
  return utf8;
}

TEST(EncodedWords, DecodesAsJapaneseNewsWritesThem) {
  const struct {
    std::string field;
    std::string text;
  } cases[] = {
      {" =?ISO-2022-JP?B?GyRCSjg7eiUzITwlSRsoQg==?=", u8" 文字コード"},
      {" =?iso-2022-jp?b?GyRCSjg7eiUzITwlSRsoQg==?=", u8" 文字コード"},
      {" =?UTF-8?B?5paH5a2X44Kz44O844OJ?=", u8" 文字コード"},
      {" =?UTF-8?Q?caf=C3=A9_au_lait?=", u8" café au lait"},
      {" =?UTF-8?q?=E3=81=82?=", u8" あ"},
      {" =?Shift_JIS?B?lbaOmg==?=", u8" 文字"},
      {" =?EUC-JP?B?yri7+g==?=", u8" 文字"},
      {" =?ISO-8859-1?Q?caf=E9?=", u8" café"},
      {" =?windows-1252?Q?=80?=", u8" €"},
      // ASCII around encoded words keeps its spaces.
      {" Re: =?UTF-8?B?5paH5a2X?= test", u8" Re: 文字 test"},
      {" [fj] =?ISO-2022-JP?B?GyRCSjg7eiUzITwlSRsoQg==?= (long)", u8" [fj] 文字コード (long)"},
      // Whitespace between adjacent encoded words is dropped, folds
      // included.
      {" =?UTF-8?B?5paH?= =?UTF-8?B?5a2X?=", u8" 文字"},
      {" =?UTF-8?B?5paH?=\t  =?ISO-2022-JP?B?GyRCO3obKEI=?=", u8" 文字"},
      {" =?UTF-8?Q?a?=\n =?UTF-8?Q?b?=", " ab"},
      // A character split over two words is whole.
      {" =?UTF-8?B?5pY=?= =?UTF-8?B?hw==?=", u8" 文"},
      // RFC 2231 language.
      {" =?UTF-8*ja?Q?=E6=96=87?=", u8" 文"},
      // Run into the text around it.
      {" abc=?UTF-8?Q?=E6=96=87?=def", u8" abc文def"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.field), c.text) << c.field;
}

TEST(EncodedWords, WhatCannotBeDecodedStaysAsReceived) {
  const char* const cases[] = {
      " =?x-unknown?B?YWJj?=",
      " =?UTF-8?B?not*base64?=",
      " =?UTF-8?Q?a=4?=",
      " =?UTF-8?X?abc?=",
      " =?UTF-8?B?YW Jj?=",
      // A space inside the text of a Q word, which would decode, ends it.
      " =?UTF-8?Q?a b?=",
      // A closing "?" that no "=" follows ends no word.
      " x =?UTF-8?Q?abc?x y",
      " =?UTF-8?B?YWJj",
      " =??B?YWJj?=",
      " =?*?B?YWJj?=",
      " a=?b",
      " =?=?=?",
  };
  for (const char* field : cases) EXPECT_EQ(Text(field), field) << field;
  // A word kept as received is still text: its bytes are read as the raw
  // text of the field is.
  EXPECT_EQ(Text(" =?Shift_J\xb7\xa5?B?YWJj?= \x95\xb6"),
            u8" =?Shift_J\uFF77\uFF65?B?YWJj?= \u6587");
  // An unknown character set keeps the space between its words too.
  EXPECT_EQ(Text(" =?x-unknown?Q?a?= =?x-unknown?Q?b?="), " =?x-unknown?Q?a?= =?x-unknown?Q?b?=");
  // Words of an unknown set apart: each shown once, in its place.
  EXPECT_EQ(Text(" =?x-unknown?Q?a?= plain =?x-unknown?Q?b?="),
            " =?x-unknown?Q?a?= plain =?x-unknown?Q?b?=");
}

TEST(EncodedWords, RawTextIsShownInItsOwnCharacterSet) {
  EXPECT_EQ(Text(" \x1b$BJ8;z\x1b(B"), u8" 文字");
  EXPECT_EQ(Text(" \x95\xb6\x8e\x9a"), u8" 文字");
  EXPECT_EQ(Text(u8" 文字"), u8" 文字");
  EXPECT_EQ(Text(" \x95\xb6 =?UTF-8?Q?=E5=AD=97?="), u8" 文 字");
  EXPECT_EQ(Text(" broken \xff"), " broken \xef\xbf\xbd");
}

}  // namespace
