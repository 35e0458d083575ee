// Standard output as a person reads it. Where standard output is a terminal
// or a console, the text goes out in the console's own character set, and
// ISO-2022-JP runs in it (iso2022_runs.h) show as Japanese; pipes and files
// get the bytes unchanged. The conversion lives in posix/terminal_charset.cpp
// and windows/console_charset.cpp.
#pragma once

#include <string_view>

namespace platform {

// Writes bytes that are ready for standard output.
using WriteBytes = void (*)(std::string_view bytes);

// Writes |text| and |end| to a console that a person reads, converted, and
// returns true. Returns false, having written nothing, when the bytes are to
// go out unchanged: standard output is a pipe or a file, or the text needs
// nothing done to it. Either way the console is back in Shift_JIS after it.
bool WriteForReader(std::string_view text, std::string_view end, WriteBytes write);

}  // namespace platform
