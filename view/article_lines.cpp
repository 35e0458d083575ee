#include "article_lines.h"

namespace view {

PlainLines::PlainLines(std::string_view text) : m_text(text) {
  for (std::size_t at = 0; at < text.size();) {
    m_starts.push_back(at);
    const std::size_t lf = text.find('\n', at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  m_starts.push_back(text.size());
}

std::string_view PlainLines::Line(std::size_t index) const {
  std::string_view line = m_text.substr(m_starts[index], m_starts[index + 1] - m_starts[index]);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view PlainLines::Bytes(std::size_t from, std::size_t to) const {
  return m_text.substr(m_starts[from], m_starts[to] - m_starts[from]);
}

}  // namespace view
