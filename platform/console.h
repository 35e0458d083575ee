// Standard output as the console of each system receives it: every call is
// one write of the whole text, bytes unchanged, so that no runtime on the way
// splits a double-byte character across writes or converts it.
#pragma once

#include <string_view>

namespace platform {

// The text and an end of line. On Windows the end is CR LF, and each LF
// inside the text goes out as CR LF too, as the text-mode console of Windows
// wrote it, so that output redirected to a file is what it always was;
// elsewhere the end is LF and the text goes out as it is.
void WriteStandardOutputLine(std::string_view text);

// The text without an end of line (the prompt), converted in the same way.
void WriteStandardOutput(std::string_view text);

}  // namespace platform
