// The lines of an article, as the view reads them: each without its line
// end, as the article's own text, with nothing of the protocol that brought
// it.
#pragma once

#include <cstddef>
#include <string_view>

namespace view {

// Lines that lie in one text, in order. A line is found by where it
// begins, its offset in the text: the first begins at 0, each next one
// where the one before it ends.
class TextLines {
 public:
  virtual ~TextLines() = default;
  // The position after the last line.
  virtual std::size_t End() const = 0;
  // The line that begins at |at| (below End()), without its line end;
  // |next| is where the line after it begins.
  virtual std::string_view LineAt(std::size_t at, std::size_t& next) const = 0;
  // The bytes from the line at |from| to the one at |to| (or End()), what
  // lies between the lines (their line ends) included: ASCII only besides
  // the lines, so that it serves as a sample of their charset.
  virtual std::string_view Bytes(std::size_t from, std::size_t to) const = 0;
  // The lines from |at| on, before |to|, that lie in the text as they are,
  // each ended by an LF or a CR LF (the last by the text's end, too), as one
  // piece of the text: empty when the line at |at| does not lie so. The
  // piece need hold no more lines than it takes to reach |most| bytes, so
  // that finding it costs what showing it does.
  virtual std::string_view LinesAsTheyLie(std::size_t at, std::size_t to,
                                          std::size_t most) const = 0;
};

// The lines of a text as it is: each ends at an LF or at the text's end,
// with one CR before that dropped; bytes after the last LF are one more
// line.
class PlainLines final : public TextLines {
 public:
  explicit PlainLines(std::string_view text) : m_text(text) {}
  std::size_t End() const override { return m_text.size(); }
  std::string_view LineAt(std::size_t at, std::size_t& next) const override;
  std::string_view Bytes(std::size_t from, std::size_t to) const override {
    return m_text.substr(from, to - from);
  }
  std::string_view LinesAsTheyLie(std::size_t at, std::size_t to, std::size_t) const override {
    return Bytes(at, to);
  }

 private:
  std::string_view m_text;
};

// A walk over the lines of |lines| from the position |from| to |to|.
class ArticleLines {
 public:
  explicit ArticleLines(const TextLines& lines, std::size_t from = 0,
                        std::size_t to = static_cast<std::size_t>(-1))
      : m_lines(lines), m_next(from), m_end(to < lines.End() ? to : lines.End()) {}

  // The next line; false after the last.
  bool Next(std::string_view& line) {
    if (m_next >= m_end) return false;
    line = m_lines.LineAt(m_next, m_next);
    return true;
  }

  // Where the next line begins.
  std::size_t Offset() const { return m_next; }

 private:
  const TextLines& m_lines;
  std::size_t m_next;
  std::size_t m_end;
};

}  // namespace view
