#include "iso2022_runs.h"

namespace view {

namespace {

constexpr char kEscape = '\x1b';
constexpr char kShiftOut = '\x0e';
constexpr char kShiftIn = '\x0f';
constexpr std::string_view kSingleShift2 = "\x1bN";

enum class Target { kG0, kG1, kG2 };

struct Designation {
  std::string_view bytes;
  TextRun run;
  Target target;
};

// The designations of the family. ESC $ ( F is the long form of ESC $ F; a
// set of 96 characters goes only to G2 (ESC .), katakana to G1 (ESC ) I)
// is what SO shifts to anyway.
constexpr Designation kDesignations[] = {
    {"\x1b(B", TextRun::kShiftJis, Target::kG0},
    {"\x1b(J", TextRun::kShiftJis, Target::kG0},
    {"\x1b(I", TextRun::kKatakana, Target::kG0},
    {"\x1b$@", TextRun::kJisX0208, Target::kG0},
    {"\x1b$B", TextRun::kJisX0208, Target::kG0},
    {"\x1b$(@", TextRun::kJisX0208, Target::kG0},
    {"\x1b$(B", TextRun::kJisX0208, Target::kG0},
    {"\x1b$A", TextRun::kGb2312, Target::kG0},
    {"\x1b$(A", TextRun::kGb2312, Target::kG0},
    {"\x1b$(C", TextRun::kKsc5601, Target::kG0},
    {"\x1b$(D", TextRun::kJisX0212, Target::kG0},
    {"\x1b$(O", TextRun::kJisX0213Plane1, Target::kG0},
    {"\x1b$(Q", TextRun::kJisX0213Plane1, Target::kG0},
    {"\x1b$(P", TextRun::kJisX0213Plane2, Target::kG0},
    {"\x1b)I", TextRun::kKatakana, Target::kG1},
    {"\x1b.A", TextRun::kLatin1Upper, Target::kG2},
    {"\x1b.F", TextRun::kGreekUpper, Target::kG2},
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The 94 graphic bytes that the characters of the sets of 94 are made of.
bool IsGraphic(char c) { return c >= 0x21 && c <= 0x7e; }

// A byte of a set of 96 after ESC N.
bool IsUpperHalfByte(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7f;
}

const Designation* DesignationAt(std::string_view bytes) {
  for (const Designation& designation : kDesignations) {
    if (bytes.substr(0, designation.bytes.size()) == designation.bytes) return &designation;
  }
  return nullptr;
}

// Whether |bytes|, an escape cut off by the end of the stream, could still
// become a designation or a single shift.
bool CouldBecomeEscape(std::string_view bytes) {
  if (kSingleShift2.substr(0, bytes.size()) == bytes) return true;
  for (const Designation& designation : kDesignations) {
    if (bytes.size() < designation.bytes.size() &&
        designation.bytes.substr(0, bytes.size()) == bytes)
      return true;
  }
  return false;
}

}  // namespace

std::string_view DesignationOf(TextRun run) {
  switch (run) {
    case TextRun::kShiftJis:
    case TextRun::kUndesignated:
      return "";
    case TextRun::kJisX0208:
      return "\x1b$B";
    case TextRun::kKatakana:
      return "\x1b(I";
    case TextRun::kJisX0212:
      return "\x1b$(D";
    case TextRun::kGb2312:
      return "\x1b$A";
    case TextRun::kKsc5601:
      return "\x1b$(C";
    case TextRun::kJisX0213Plane1:
      return "\x1b$(Q";
    case TextRun::kJisX0213Plane2:
      return "\x1b$(P";
    case TextRun::kLatin1Upper:
      return "\x1b.A\x1bN";
    case TextRun::kGreekUpper:
      return "\x1b.F\x1bN";
  }
  return "";
}

void Iso2022Runs::Feed(std::string_view bytes, TextRunSink& sink) {
  std::string joined;
  if (!m_pending.empty()) {
    joined = m_pending + std::string(bytes);
    m_pending.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    std::size_t taken = 1;
    const char c = bytes[0];
    if (c == kEscape) {
      taken = TakeEscape(bytes, sink);
      if (taken == 0) return;
    } else if (c == kShiftOut || c == kShiftIn) {
      m_shiftedOut = c == kShiftOut;
      sink.Piece(Current(), std::string_view());
    } else if (Current() == TextRun::kShiftJis) {
      taken = bytes.find_first_of("\x1b\x0e\x0f");
      if (taken == std::string_view::npos) taken = bytes.size();
      sink.Piece(TextRun::kShiftJis, bytes.substr(0, taken));
      // A line end here can only undo a designation of G2.
      if (m_g2Designated && bytes.substr(0, taken).find_first_of("\r\n") != std::string_view::npos)
        EndLine();
    } else {
      taken = TakeDesignated(bytes, sink);
      if (taken == 0) return;
    }
    bytes.remove_prefix(taken);
  }
}

std::size_t Iso2022Runs::TakeEscape(std::string_view bytes, TextRunSink& sink) {
  if (bytes.substr(0, kSingleShift2.size()) == kSingleShift2) return TakeSingleShift(bytes, sink);
  if (const Designation* designation = DesignationAt(bytes)) {
    if (designation->target == Target::kG0) {
      m_g0 = designation->run;
      m_shiftedOut = false;
    } else if (designation->target == Target::kG2) {
      m_g2 = designation->run;
      m_g2Designated = true;
    }
    sink.Piece(Current(), std::string_view());
    return designation->bytes.size();
  }
  if (CouldBecomeEscape(bytes)) {
    m_pending = std::string(bytes);
    return 0;
  }
  // Any other escape sequence passes as it is.
  sink.Piece(TextRun::kShiftJis, bytes.substr(0, 1));
  return 1;
}

std::size_t Iso2022Runs::TakeSingleShift(std::string_view bytes, TextRunSink& sink) {
  if (bytes.size() < kSingleShift2.size() + 1) {
    m_pending = std::string(bytes);
    return 0;
  }
  const char c = bytes[kSingleShift2.size()];
  if (!IsUpperHalfByte(c)) {
    // No character follows: the escape passes as it is.
    sink.Piece(TextRun::kShiftJis, bytes.substr(0, 1));
    return 1;
  }
  sink.Piece(m_g2Designated ? m_g2 : TextRun::kUndesignated, bytes.substr(kSingleShift2.size(), 1));
  return kSingleShift2.size() + 1;
}

std::size_t Iso2022Runs::TakeDesignated(std::string_view bytes, TextRunSink& sink) {
  if (!IsGraphic(bytes[0])) {
    // A space or a control byte is itself; a line end also ends the run.
    sink.Piece(TextRun::kShiftJis, bytes.substr(0, 1));
    if (IsLineEnd(bytes[0])) EndLine();
    return 1;
  }
  const TextRun run = Current();
  std::size_t end = 1;
  while (end < bytes.size() && IsGraphic(bytes[end])) ++end;
  std::size_t whole = end;
  if (IsPairRun(run) && end == bytes.size() && end % 2 == 1) {
    // The pair goes on in the next bytes.
    --whole;
    if (whole == 0) {
      m_pending = std::string(bytes.substr(0, 1));
      return 0;
    }
  }
  sink.Piece(run, bytes.substr(0, whole));
  return whole;
}

void Iso2022Runs::EndLine() {
  m_g0 = TextRun::kShiftJis;
  m_shiftedOut = false;
  m_g2Designated = false;
}

void Iso2022Runs::Finish(TextRunSink& sink) {
  if (!m_pending.empty()) {
    // A cut-off escape is bytes; a lone half of a pair is a broken character.
    sink.Piece(m_pending[0] == kEscape ? TextRun::kShiftJis : Current(), m_pending);
    m_pending.clear();
  }
  EndLine();
}

bool HasIso2022Designation(std::string_view bytes) {
  for (std::size_t esc = bytes.find(kEscape); esc != std::string_view::npos;
       esc = bytes.find(kEscape, esc + 1)) {
    if (DesignationAt(bytes.substr(esc)) != nullptr) return true;
  }
  return false;
}

std::string JisToShiftJis(TextRun run, std::string_view bytes) {
  std::string sjis;
  sjis.reserve(bytes.size());
  if (run == TextRun::kKatakana) {
    for (char c : bytes) sjis += IsKatakanaByte(c) ? static_cast<char>(c + 0x80) : '?';
    return sjis;
  }
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int row = static_cast<unsigned char>(bytes[i]);
    const int cell = static_cast<unsigned char>(bytes[i + 1]);
    const int lead = ((row + 1) >> 1) + (row <= 0x5e ? 0x70 : 0xb0);
    const int trail = cell + ((row & 1) != 0 ? (cell >= 0x60 ? 0x20 : 0x1f) : 0x7e);
    sjis += static_cast<char>(lead);
    sjis += static_cast<char>(trail);
  }
  if (bytes.size() % 2 != 0) sjis += '?';
  return sjis;
}

}  // namespace view
