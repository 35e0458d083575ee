// The system's own converters of character sets to Unicode (UTF-8): iconv on
// POSIX (posix/text_decoder.cpp), MultiByteToWideChar on Windows
// (windows/text_decoder.cpp). Which converter a MIME name stands for, and
// the sets decoded without one, are the reading view's (view/charset.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The UTF-8 of U+FFFD, which stands for each byte sequence that is no
// character in the text's character set.
constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";

// The start of a character that the end of one piece of text cut off, held
// for the next piece.
class HeldCharacterStart {
 public:
  // |bytes| with the held start before them, joined in |joined| when there
  // is one; nothing is held afterwards.
  std::string_view Before(std::string_view bytes, std::string& joined) {
    if (m_bytes.empty()) return bytes;
    joined.swap(m_bytes);
    m_bytes.clear();
    joined.append(bytes);
    return joined;
  }
  void Hold(std::string_view start) { m_bytes.assign(start); }
  // At the end of the text a held start is a broken character.
  void Finish(std::string& utf8) {
    if (!m_bytes.empty()) utf8.append(kReplacementCharacter);
    m_bytes.clear();
  }

 private:
  std::string m_bytes;
};

// The conversion of one character set, fed in pieces of any size: a
// character cut off at the end of a piece is kept back for the next.
class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  // Appends the characters of |bytes| to |utf8|, each byte sequence that is
  // no character as U+FFFD.
  virtual void Feed(std::string_view bytes, std::string& utf8) = 0;
  // The end of the text: a character kept back is a broken one (U+FFFD),
  // and the next text starts in the initial state.
  virtual void Finish(std::string& utf8) = 0;
};

// The system's decoder of a character set, by the name the reading view
// gives it in capitals without '-', '_' and spaces (|normalized|: "CP932"
// for every name of Shift_JIS, "EUCJP" for EUC-JP) and by the name as the
// text gave it; nullptr when the system does not know it. What a system
// module gives is not checked: the view checks it is UTF-8.
std::unique_ptr<TextDecoder> OpenSystemDecoder(const std::string& normalized,
                                               const std::string& name);

// One short text at a time, whole, each from the initial state: for the
// characters of a set that only a stateful system converter knows (the
// ISO 2022 sets beyond JIS X 0208).
class TextConverter {
 public:
  virtual ~TextConverter() = default;
  // Appends |bytes| as UTF-8 to |utf8| and returns true; false, appending
  // nothing, when any byte of them is no character or the start of one cut
  // off.
  virtual bool Convert(std::string_view bytes, std::string& utf8) = 0;
};

// The system's converter of a character set (names as for
// OpenSystemDecoder), or nullptr when the system does not know it.
std::unique_ptr<TextConverter> OpenSystemConverter(const std::string& normalized,
                                                   const std::string& name);

}  // namespace platform
