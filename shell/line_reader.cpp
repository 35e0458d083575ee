#include "line_reader.h"

#include "../platform/platform.h"

namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kCtrlZ = 0x1A;

}  // namespace

int CLineReader::NextByte() {
  if (m_hasPending) {
    m_hasPending = false;
    return m_pending;
  }
  while (!m_ended) {
    int c = platform::ReadInputByte(m_file);
    if (c == EOF) {
      m_ended = true;
      return std::ferror(m_file) ? kError : kEnd;
    }
    if (c == kCtrlZ) {
      // Nothing after a Ctrl-Z is text, and nothing more is read.
      m_ended = true;
      return kEnd;
    }
    if (c != kCarriageReturn) return c;
  }
  return kEnd;
}

LineEnd CLineReader::ReadLine(std::string& line) {
  line.clear();
  std::size_t stored = 0;  // bytes in the line buffer, those after a NUL included
  bool afterNul = false;
  for (;;) {
    int c = NextByte();
    if (c == kEnd) return LineEnd::kEndOfInput;
    if (c == kError) return LineEnd::kReadError;
    if (c == '\n') return LineEnd::kLineFeed;
    if (stored == kMaxLineBytes) {
      m_pending = c;
      m_hasPending = true;
      return LineEnd::kTooLong;
    }
    ++stored;
    if (c == '\0') afterNul = true;
    if (!afterNul) line.push_back(static_cast<char>(c));
  }
}

void CLineReader::SkipRestOfLine() {
  // kEnd and kError are both negative, so either stops the loop.
  for (int c = NextByte(); c >= 0 && c != '\n'; c = NextByte()) {
  }
}
