// An article as the reading view reads its lines: the framing that NNTP
// puts around it taken off by the rule of nntp/reply_block.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "../nntp/reply_block.h"
#include "../view/article_lines.h"

// The content of a reply's block, read where it lies.
class ReplyLines final : public view::TextLines {
 public:
  explicit ReplyLines(const ReplyBlock& block) : m_block(block) {}
  std::size_t End() const override { return m_block.ContentEnd(); }
  std::string_view LineAt(std::size_t at, std::size_t& next) const override {
    return m_block.LineAt(at, next);
  }
  std::string_view Bytes(std::size_t from, std::size_t to) const override {
    return std::string_view(m_block.Bytes()).substr(from, to - from);
  }
  std::string_view LinesAsTheyLie(std::size_t at, std::size_t to, std::size_t most) const override {
    return Bytes(at, m_block.StuffedLineFrom(at, m_block.LinesEndPast(at, most, to)));
  }

 private:
  const ReplyBlock& m_block;
};
