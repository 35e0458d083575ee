// The ISO 2022 designations of Japanese netnews (ISO-2022-JP and its
// family: -1, -2, -3, and Windows' code pages 50220 to 50222) found in a
// stream of bytes, so that the runs between them can be decoded as the sets
// they designate. Outside a designation the bytes are as they are: ASCII in
// ISO-2022-JP, the reader's own Shift_JIS where a console's text holds such
// runs. Each line starts there: a CR or LF ends a run, as every line of
// ISO-2022-JP ends in ASCII.
#pragma once

#include <string>
#include <string_view>

namespace view {

enum class TextRun {
  kShiftJis,        // the bytes as they are (ESC ( B, ESC ( J)
  kJisX0208,        // byte pairs of JIS X 0208 (ESC $ @, ESC $ B, ESC $ ( B)
  kKatakana,        // JIS X 0201 katakana bytes (ESC ( I, or shifted out by SO)
  kJisX0212,        // pairs of JIS X 0212 (ESC $ ( D)
  kGb2312,          // pairs of GB 2312 (ESC $ A)
  kKsc5601,         // pairs of KS C 5601 (ESC $ ( C)
  kJisX0213Plane1,  // pairs of JIS X 0213's first plane (ESC $ ( O, ESC $ ( Q)
  kJisX0213Plane2,  // pairs of its second plane (ESC $ ( P)
  kLatin1Upper,     // one byte of ISO 8859-1's upper half: ESC . A, then ESC N
  kGreekUpper,      // the same of ISO 8859-7 (ESC . F)
  kUndesignated,    // a byte after ESC N with nothing designated to G2
};

// Whether a character of |run| is two bytes (else one).
constexpr bool IsPairRun(TextRun run) {
  return run != TextRun::kShiftJis && run != TextRun::kKatakana && run != TextRun::kLatin1Upper &&
         run != TextRun::kGreekUpper && run != TextRun::kUndesignated;
}

// The escape sequence that puts one character of |run| in the initial state
// of an ISO 2022 decoder: the designation, and the single shift of the
// upper halves. Empty for kShiftJis and kUndesignated.
std::string_view DesignationOf(TextRun run);

// Receives the pieces of the stream in order. A piece of pairs has an odd
// length only where its run ended in the middle of a character; an upper
// half's piece is its one byte. A designation or shift comes as an empty
// piece of the run it starts (of the current one for a set that it only
// designates), so that no character is joined across it.
class TextRunSink {
 public:
  virtual void Piece(TextRun run, std::string_view bytes) = 0;

 protected:
  ~TextRunSink() = default;
};

class Iso2022Runs {
 public:
  // The next bytes of the stream. An escape sequence or a character of two
  // bytes cut off at the end is kept back for the next call.
  void Feed(std::string_view bytes, TextRunSink& sink);
  // The end of the stream: what was kept back goes out, and the next bytes
  // start outside any designation again.
  void Finish(TextRunSink& sink);

 private:
  TextRun Current() const { return m_shiftedOut ? TextRun::kKatakana : m_g0; }
  // Handles the escape at the start of |bytes|; returns how many bytes it
  // took, 0 when it was cut off (the bytes are then kept back).
  std::size_t TakeEscape(std::string_view bytes, TextRunSink& sink);
  std::size_t TakeSingleShift(std::string_view bytes, TextRunSink& sink);
  std::size_t TakeDesignated(std::string_view bytes, TextRunSink& sink);
  void EndLine();

  TextRun m_g0 = TextRun::kShiftJis;  // what ESC ( and ESC $ designated
  bool m_shiftedOut = false;          // SO: katakana until SI
  bool m_g2Designated = false;        // ESC . A or ESC . F, for ESC N
  TextRun m_g2 = TextRun::kLatin1Upper;
  std::string m_pending;  // a cut-off escape, or the first byte of a pair
};

// Whether |bytes| hold a designation that Iso2022Runs knows.
bool HasIso2022Designation(std::string_view bytes);

// The Shift_JIS bytes of a JIS X 0208 or katakana piece. Shift_JIS is
// JIS X 0208 with its row and cell numbers recoded, and JIS X 0201 katakana
// with the high bit set, so this is arithmetic, not a table; a byte that
// makes no character (the odd half of a pair, a katakana byte out of range)
// becomes '?'.
std::string JisToShiftJis(TextRun run, std::string_view bytes);

// Whether |c| is a JIS X 0201 katakana byte (0x21 to 0x5F).
constexpr bool IsKatakanaByte(char c) { return c >= 0x21 && c <= 0x5f; }

}  // namespace view
