// The lines of an article, as the view reads them: each without its line
// end, as the article's own text, with nothing of the protocol that brought
// it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace view {

// Lines that lie in one text, in order.
class TextLines {
 public:
  virtual ~TextLines() = default;
  virtual std::size_t Count() const = 0;
  // Line |index|, without its line end.
  virtual std::string_view Line(std::size_t index) const = 0;
  // The bytes in which the lines from..to lie, what lies between them (their
  // line ends) included: ASCII only besides the lines, so that it serves as
  // a sample of their charset.
  virtual std::string_view Bytes(std::size_t from, std::size_t to) const = 0;
};

// The lines of a text as it is: each ends at an LF or at the text's end,
// with one CR before that dropped; bytes after the last LF are one more
// line.
class PlainLines final : public TextLines {
 public:
  explicit PlainLines(std::string_view text);
  std::size_t Count() const override { return m_starts.size() - 1; }
  std::string_view Line(std::size_t index) const override;
  std::string_view Bytes(std::size_t from, std::size_t to) const override;

 private:
  std::string_view m_text;
  std::vector<std::size_t> m_starts;  // of each line, and the text's end last
};

// A walk over the lines from..to of |lines|.
class ArticleLines {
 public:
  explicit ArticleLines(const TextLines& lines, std::size_t from = 0,
                        std::size_t to = static_cast<std::size_t>(-1))
      : m_lines(lines), m_next(from), m_end(to < lines.Count() ? to : lines.Count()) {}

  // The next line; false after the last.
  bool Next(std::string_view& line) {
    if (m_next >= m_end) return false;
    line = m_lines.Line(m_next++);
    return true;
  }

  // The index of the next line.
  std::size_t Offset() const { return m_next; }

 private:
  const TextLines& m_lines;
  std::size_t m_next;
  std::size_t m_end;
};

}  // namespace view
