#include "input_lines.h"

#include "../platform/platform.h"
#include "../platform/secret.h"

namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kCtrlZ = 0x1A;

}  // namespace

int CInputLines::NextStoredByte() {
  if (m_holding) {
    if (m_heldLeft.empty()) return EOF;
    const unsigned char c = static_cast<unsigned char>(m_heldLeft.front());
    m_heldLeft.remove_prefix(1);
    return c;
  }
  if (m_left == 0) return EOF;
  const int c = platform::ReadInputByte(m_file);
  if (c >= 0 && m_left > 0) --m_left;
  return c;
}

void CInputLines::HoldRest() {
  if (m_holding) return;
  for (int c; (c = NextStoredByte()) != EOF;) {
    if (c >= 0) m_held.push_back(static_cast<char>(c));
  }
  m_heldLeft = m_held;
  m_holding = true;
}

int CInputLines::NextFileByte() {
  if (m_aheadRead < m_ahead.size()) return static_cast<unsigned char>(m_ahead[m_aheadRead++]);
  return NextStoredByte();
}

int CInputLines::NextByte() {
  if (m_hasPending) {
    m_hasPending = false;
    return m_pending;
  }
  while (!m_ended) {
    int c = NextFileByte();
    if (c == platform::kInputInterrupted) return kInterrupted;
    if (c == EOF) {
      m_ended = true;
      return !m_holding && std::ferror(m_file) ? kError : kEnd;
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

LineEnd CInputLines::ReadLine(std::string& line) {
  line.clear();
  if (m_typedAhead != nullptr) {
    m_ahead.erase(0, m_aheadRead);
    m_aheadRead = 0;
    m_ahead += m_typedAhead(m_file);
  }
  std::size_t stored = 0;  // bytes in the line buffer, those after a NUL included
  bool afterNul = false;
  for (;;) {
    int c = NextByte();
    if (c == kEnd) return LineEnd::kEndOfInput;
    if (c == kError) return LineEnd::kReadError;
    if (c == kInterrupted) return LineEnd::kInterrupted;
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

bool CInputLines::DropTypedAhead() {
  bool dropped = m_aheadRead < m_ahead.size();
  WipeSecret(m_ahead);
  m_aheadRead = 0;
  if (m_typedAhead != nullptr) {
    std::string taken = m_typedAhead(m_file);
    dropped = dropped || !taken.empty();
    WipeSecret(taken);
  }
  return dropped;
}

std::string CInputLines::TakeTypedAhead() {
  std::string keys = m_ahead.substr(m_aheadRead);
  m_ahead.clear();
  m_aheadRead = 0;
  if (m_typedAhead != nullptr) keys += m_typedAhead(m_file);
  return keys;
}

void CInputLines::SkipRestOfLine() {
  for (int c = NextByte(); c >= 0 && c != '\n'; c = NextByte()) {
  }
}
