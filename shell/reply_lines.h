// Articles as the reading view reads their lines: the framing that NNTP
// puts around them taken off by the rule of nntp/reply_block.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "../nntp/reply_block.h"
#include "../view/article_lines.h"

// The content of a reply's block, read where it lies.
class ReplyLines final : public view::TextLines {
 public:
  explicit ReplyLines(const ReplyBlock& block) : m_block(block) {}
  std::size_t Count() const override { return m_block.LineCount(); }
  std::string_view Line(std::size_t index) const override { return m_block.Line(index); }
  std::string_view Bytes(std::size_t from, std::size_t to) const override {
    const std::size_t start = m_block.LineStart(from);
    return std::string_view(m_block.Bytes()).substr(start, m_block.LineStart(to) - start);
  }

 private:
  const ReplyBlock& m_block;
};

// The content of an article as it goes out to the server: dot-stuffed, its
// closing line last.
class WireArticleLines final : public view::TextLines {
 public:
  explicit WireArticleLines(std::string_view wire) : m_lines(wire) {
    std::string_view line;
    while (m_count < m_lines.Count() && TakeContentLine(line = m_lines.Line(m_count))) ++m_count;
  }
  std::size_t Count() const override { return m_count; }
  std::string_view Line(std::size_t index) const override {
    std::string_view line = m_lines.Line(index);
    TakeContentLine(line);
    return line;
  }
  std::string_view Bytes(std::size_t from, std::size_t to) const override {
    return m_lines.Bytes(from, to);
  }

 private:
  view::PlainLines m_lines;
  std::size_t m_count = 0;
};
