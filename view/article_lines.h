// The lines of an article as the news client stores it: each line with its
// CR LF (or a bare LF), dot-stuffed as the server sent it (RFC 3977, 3.1.1),
// the closing "." line last.
#pragma once

#include <cstddef>
#include <string_view>

namespace view {

class ArticleLines {
 public:
  explicit ArticleLines(std::string_view text, std::size_t from = 0,
                        std::size_t to = std::string_view::npos)
      : m_text(text.substr(0, to)), m_next(from) {}

  // The next line, without its line end, and with the period that the
  // server put before each line that begins with one removed. False at the end
  // of the text or at the closing "." line, which is no line of the
  // article.
  bool Next(std::string_view& line);

  // Where the next line starts in the text.
  std::size_t Offset() const { return m_next; }

 private:
  std::string_view m_text;
  std::size_t m_next;
};

}  // namespace view
