// The ISO 2022 designations of Japanese netnews (ISO-2022-JP) found in a
// stream of Shift_JIS bytes, so that a console can show the runs between
// them as the Japanese they are. ESC $ B and ESC $ @ switch to JIS X 0208
// (two bytes a character), ESC ( I to half-width katakana, ESC ( B and
// ESC ( J back to the console's own Shift_JIS. Each line starts in Shift_JIS:
// a CR or LF ends a run, as every line of ISO-2022-JP ends in ASCII.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class TextRun {
  kShiftJis,  // the bytes as they are
  kJisX0208,  // byte pairs of JIS X 0208, without their designation
  kKatakana,  // JIS X 0201 katakana bytes, without their designation
};

// Receives the pieces of the stream in order. A JIS X 0208 piece has an odd
// length only where its run ended in the middle of a character. A
// designation comes as an empty piece of the run it starts, so that no
// character is joined across it.
class TextRunSink {
 public:
  virtual void Piece(TextRun run, std::string_view bytes) = 0;

 protected:
  ~TextRunSink() = default;
};

class Iso2022Runs {
 public:
  // The next bytes of the stream. A designation or a JIS X 0208 character
  // cut off at the end is kept back for the next call.
  void Feed(std::string_view bytes, TextRunSink& sink);
  // The end of the console's line (or of the prompt): what was kept back
  // goes out, and the next bytes start in Shift_JIS again.
  void Finish(TextRunSink& sink);

  // True when |bytes| hold no ESC and nothing is kept back or designated:
  // they are Shift_JIS text from start to end.
  bool IsPlainShiftJis(std::string_view bytes) const {
    return m_run == TextRun::kShiftJis && m_pending.empty() &&
           bytes.find('\x1b') == std::string_view::npos;
  }

 private:
  // Handles the escape at the start of |bytes|; returns how many bytes it
  // took, 0 when it was cut off (the bytes are then kept back).
  std::size_t TakeEscape(std::string_view bytes, TextRunSink& sink);
  std::size_t TakeJis(std::string_view bytes, TextRunSink& sink);

  TextRun m_run = TextRun::kShiftJis;
  std::string m_pending;  // a cut-off escape, or the first byte of a JIS X 0208 pair
};

// The Shift_JIS bytes of a JIS X 0208 or katakana piece. Shift_JIS is
// JIS X 0208 with its row and cell numbers recoded, and JIS X 0201 katakana
// with the high bit set, so this is arithmetic, not a table; a byte that
// makes no character (the odd half of a pair, a katakana byte out of range)
// becomes '?'. For systems without an ISO-2022-JP decoder of their own.
std::string JisToShiftJis(TextRun run, std::string_view bytes);

}  // namespace platform
