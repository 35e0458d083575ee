// Unicode text (UTF-8) written in another character set by the system's
// converters: iconv on POSIX (posix/text_encoder.cpp), WideCharToMultiByte
// on Windows (windows/text_encoder.cpp). Used where the reader writes text
// for others: the drafts it gives the editor, and the check of which
// characters an article's character set can carry.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class TextEncoder {
 public:
  virtual ~TextEncoder() = default;
  // Appends |utf8|, valid UTF-8, written in the encoder's character set to
  // |out|, each character the set cannot write (or writes only by a best
  // fit) as '?'. True when there was none.
  virtual bool Encode(std::string_view utf8, std::string& out) = 0;
};

// The system's encoder into |name| ("CP932", "UTF-8", or a name the locale
// gives its character set), or nullptr when the system does not know it.
std::unique_ptr<TextEncoder> OpenSystemEncoder(const std::string& name);

// The character set of the terminal or console a person types in: "UTF-8"
// at a UTF-8 terminal, "CP932" where it is Shift_JIS (or names none), else
// the name its locale gives.
std::string TerminalCharsetName();

}  // namespace platform
