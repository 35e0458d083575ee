// Fuzz target: the thread builder, over articles made from the input's
// lines ("number message-id references..."). Every thread holds each
// article once, starts at depth 0 and goes down one level at a time.
#include "view/thread.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<view::ThreadArticle> articles;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    view::ThreadArticle article;
    // The number: the line's first byte, so that numbers repeat.
    article.number = line.empty() ? 0 : static_cast<unsigned char>(line[0]) % 32;
    line.remove_prefix(line.empty() ? 0 : 1);
    const std::size_t space = line.find(' ');
    article.messageId = line.substr(0, space);
    article.references = space == std::string_view::npos ? "" : line.substr(space + 1);
    articles.push_back(article);
  }
  for (std::int64_t number = 0; number < 32; ++number) {
    const std::vector<view::ThreadLine> lines = view::ThreadOf(articles, number);
    std::vector<bool> seen(articles.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const view::ThreadLine& line = lines[i];
      if (line.article >= articles.size() || seen[line.article]) std::abort();
      seen[line.article] = true;
      if (i == 0 ? line.depth != 0 : line.depth == 0 || line.depth > lines[i - 1].depth + 1) {
        std::abort();
      }
    }
    bool found = false;
    for (const view::ThreadLine& line : lines)
      found = found || articles[line.article].number == number;
    if (found != !lines.empty()) std::abort();
  }
  return 0;
}
