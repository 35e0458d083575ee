// ISO-2022-JP and its family decoded: the runs between the designations
// (iso2022_runs.h), each in the set it designates. JIS X 0208 and its
// katakana go through code page 932, so that the extension rows that Windows
// software sends in them (code page 50220: circled numbers such as U+2460,
// U+3231 and the like in row 13, the IBM rows 89 to 92) show as the
// characters they are; glibc's ISO-2022-JP decoders reject those rows. The
// other sets (JIS X 0212, GB 2312, KS C 5601, JIS X 0213, the upper halves
// of ISO 8859-1 and -7) go to the system's ISO-2022-JP-2 or -3 converter,
// a character at a time; where the system has none (Windows: its code pages
// 50220 to 50222 know JIS X 0208 and katakana only), each is U+FFFD. Text
// outside the designations is code page 932 too, so that ASCII is ASCII and
// a Shift_JIS line in the middle still reads.
#pragma once

#include <memory>
#include <string>

#include "../platform/text_decoder.h"

namespace view {

// How the decoder opens the system's converters: platform::OpenSystemConverter,
// or a stand-in in the tests.
using OpenConverter = std::unique_ptr<platform::TextConverter> (*)(const std::string& normalized,
                                                                   const std::string& name);

// The decoder, or nullptr when the system lacks code page 932.
std::unique_ptr<platform::TextDecoder> OpenIso2022JpDecoder(
    OpenConverter open = platform::OpenSystemConverter);

}  // namespace view
