#include "reply_block.h"

#include "status_text.h"

bool TakeContentLine(std::string_view& line) {
  if (IsClosingLine(line)) return false;
  if (!line.empty() && line[0] == '.') line.remove_prefix(1);
  return true;
}

std::string FramedBlock(std::string_view text) {
  std::string framed;
  framed.reserve(text.size() + text.size() / 64 + 3);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    if (text[at] == '.') framed += '.';
    framed.append(text, at, next - at);
    at = next;
  }
  framed += ".\r\n";
  return framed;
}

std::string_view ReplyBlock::LineAt(std::size_t at, std::size_t& next) const {
  // Every stored line ends in CR LF.
  const std::size_t lf = m_bytes.find('\n', at);
  next = lf + 1;
  std::string_view line(m_bytes.data() + at, lf - 1 - at);
  TakeContentLine(line);
  return line;
}

std::size_t ReplyBlock::LinesEndPast(std::size_t at, std::size_t most, std::size_t to) const {
  if (most == 0 || to - at <= most) return to;
  const std::size_t lf = m_bytes.find('\n', at + most - 1);
  return lf == std::string::npos || lf + 1 > to ? to : lf + 1;
}

std::size_t ReplyBlock::StuffedLineFrom(std::size_t at, std::size_t to) const {
  if (at < to && m_bytes[at] == '.') return at;
  const std::size_t found = std::string_view(m_bytes.data(), to).find("\n.", at);
  return found == std::string_view::npos ? to : found + 1;
}

void ReplyBlock::Clear() {
  m_bytes.clear();
  m_contentEnd = 0;
  m_complete = false;
  m_received = false;
}

void ReplyBlock::Append(const char* data, std::size_t size, bool crlf) {
  ReserveStatusRoom(m_bytes, size + (crlf ? 2 : 0));
  m_bytes.append(data, size);
  if (crlf) m_bytes.append("\r\n", 2);
  if (!m_complete) m_contentEnd = m_bytes.size();
}

void ReplyBlock::Close(std::size_t offset) {
  m_contentEnd = offset;
  m_complete = true;
}

void ReplyBlock::Cut(std::size_t offset) {
  m_bytes.resize(offset);
  m_contentEnd = offset;
}
