#include "iso2022_runs.h"

namespace platform {

namespace {

constexpr char kEscape = '\x1b';

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The 94 graphic bytes that JIS X 0208 and JIS X 0201 characters are made of.
bool IsGraphic(char c) { return c >= 0x21 && c <= 0x7e; }

}  // namespace

void Iso2022Runs::Feed(std::string_view bytes, TextRunSink& sink) {
  std::string joined;
  if (!m_pending.empty()) {
    joined = m_pending + std::string(bytes);
    m_pending.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    std::size_t taken;
    if (bytes[0] == kEscape) {
      taken = TakeEscape(bytes, sink);
      if (taken == 0) return;
    } else if (m_run == TextRun::kShiftJis) {
      taken = bytes.find(kEscape);
      if (taken == std::string_view::npos) taken = bytes.size();
      sink.Piece(TextRun::kShiftJis, bytes.substr(0, taken));
    } else {
      taken = TakeJis(bytes, sink);
      if (taken == 0) return;
    }
    bytes.remove_prefix(taken);
  }
}

std::size_t Iso2022Runs::TakeEscape(std::string_view bytes, TextRunSink& sink) {
  if (bytes.size() < 3) {
    // ESC, or ESC and one more: wait for the rest, unless it cannot be a
    // designation at all.
    if (bytes.size() == 1 || bytes[1] == '$' || bytes[1] == '(') {
      m_pending = std::string(bytes);
      return 0;
    }
  } else {
    const std::string_view designation = bytes.substr(1, 2);
    bool designates = true;
    if (designation == "$B" || designation == "$@") {
      m_run = TextRun::kJisX0208;
    } else if (designation == "(B" || designation == "(J") {
      m_run = TextRun::kShiftJis;
    } else if (designation == "(I") {
      m_run = TextRun::kKatakana;
    } else {
      designates = false;
    }
    if (designates) {
      sink.Piece(m_run, std::string_view());
      return 3;
    }
  }
  // Any other escape sequence passes as it is.
  sink.Piece(TextRun::kShiftJis, bytes.substr(0, 1));
  return 1;
}

std::size_t Iso2022Runs::TakeJis(std::string_view bytes, TextRunSink& sink) {
  if (!IsGraphic(bytes[0])) {
    // A space or a control byte is itself; a line end also ends the run.
    if (IsLineEnd(bytes[0])) m_run = TextRun::kShiftJis;
    sink.Piece(TextRun::kShiftJis, bytes.substr(0, 1));
    return 1;
  }
  std::size_t end = 1;
  while (end < bytes.size() && IsGraphic(bytes[end])) ++end;
  std::size_t whole = end;
  if (m_run == TextRun::kJisX0208 && end == bytes.size() && end % 2 == 1) {
    // The pair goes on in the next bytes.
    --whole;
    if (whole == 0) {
      m_pending = std::string(bytes.substr(0, 1));
      return 0;
    }
  }
  sink.Piece(m_run, bytes.substr(0, whole));
  return whole;
}

std::string JisToShiftJis(TextRun run, std::string_view bytes) {
  std::string sjis;
  sjis.reserve(bytes.size());
  if (run == TextRun::kKatakana) {
    for (char c : bytes) sjis += c >= 0x21 && c <= 0x5f ? static_cast<char>(c + 0x80) : '?';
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

void Iso2022Runs::Finish(TextRunSink& sink) {
  if (!m_pending.empty()) {
    // A cut-off escape is bytes; a lone half of a pair is a broken character.
    sink.Piece(m_pending[0] == kEscape ? TextRun::kShiftJis : m_run, m_pending);
    m_pending.clear();
  }
  m_run = TextRun::kShiftJis;
}

}  // namespace platform
