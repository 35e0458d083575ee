// A subject and the reader's own lines, as shown.
#include "view/text.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderSubject, UnfoldsDecodesAndShowsControls) {
  // The fold between two encoded words vanishes with its space, while the space before the first
  // stays.
  EXPECT_EQ(view::RenderSubject(" =?UTF-8?B?5paH5a2X?=\r\n =?UTF-8?B?44Kz44O844OJ?="),
            u8" 文字コード");
  EXPECT_EQ(view::RenderSubject(" Re: long\r\n\tsubject"), " Re: long\tsubject");
  // Controls are made visible after decoding, so an ESC hidden as =1B shows as ^[ like a raw one.
  EXPECT_EQ(view::RenderSubject(" =?UTF-8?Q?=1B]0;x=07?= \x1b[2J"), " ^[]0;x^G ^[[2J");
  EXPECT_EQ(view::RenderSubject(""), "");
}

TEST(RenderReaderText, MakesCodePage932AndItsIso2022RunsUnicode) {
  EXPECT_EQ(view::RenderReaderText("\x96\xb3\x8c\xf8\x82\xc8\x83\x52\x83\x7d\x83\x93\x83\x68"),
            u8"無効なコマンド");
  EXPECT_EQ(view::RenderReaderText("215 list\r\n"), "215 list\n");
  EXPECT_EQ(view::RenderReaderText("fj.comp.misc 100 1 y\t~"), "fj.comp.misc 100 1 y\t~");
  EXPECT_EQ(view::RenderReaderText("del\x7f"), "del^?");
  // The ESC sequences that switch character sets are consumed; other controls show, a CR without
  // LF as ^M.
  EXPECT_EQ(view::RenderReaderText("\x1b$BF|\x1b(B \x1b]0;t\x07\r"), u8"日 ^[]0;t^G^M");
}

}  // namespace
