#include "article_lines.h"

namespace view {

std::string_view PlainLines::LineAt(std::size_t at, std::size_t& next) const {
  const std::size_t lf = m_text.find('\n', at);
  const std::size_t end = lf == std::string_view::npos ? m_text.size() : lf;
  next = lf == std::string_view::npos ? m_text.size() : lf + 1;
  std::string_view line = m_text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace view
