/*
 * Walks the stored text by one offset, which the closing line moves to the end so that later calls
 * stay false.
 */
#include "article_lines.h"

namespace view {

bool ArticleLines::Next(std::string_view& line) {
  if (m_next >= m_text.size()) return false;
  const std::size_t lf = m_text.find('\n', m_next);
  const std::size_t end = lf == std::string_view::npos ? m_text.size() : lf;
  line = m_text.substr(m_next, end - m_next);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Tested before the stuffed period is removed, so that a stored ".." comes out as "." and ends
  // nothing.
  if (line == ".") {
    m_next = m_text.size();
    return false;
  }
  m_next = lf == std::string_view::npos ? m_text.size() : lf + 1;
  if (!line.empty() && line[0] == '.') line.remove_prefix(1);
  return true;
}

}  // namespace view
