#include "history_lines.h"

namespace platform {

void HistoryLines::Load(std::string_view text) {
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
    Add(text.substr(0, lf));
    text.remove_prefix(lf + 1);
  }
}

void HistoryLines::Add(std::string_view line) {
  if (line.empty() || (!m_lines.empty() && m_lines.back() == line)) return;
  if (m_lines.size() == kHistoryLines) m_lines.pop_front();
  m_lines.emplace_back(line);
}

std::string HistoryLines::Text() const {
  std::string text;
  for (const std::string& line : m_lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace platform
