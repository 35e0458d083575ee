#include "thread.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace view {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The nearest reference of |references| found in |byId|, other than
// |self|; kNone when there is none.
std::size_t NearestPresent(std::string_view references, std::size_t self,
                           const std::unordered_map<std::string_view, std::size_t>& byId) {
  std::size_t end = references.size();
  while (end > 0) {
    while (end > 0 && IsBlank(references[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && !IsBlank(references[begin - 1])) --begin;
    if (begin == end) break;
    auto found = byId.find(references.substr(begin, end - begin));
    if (found != byId.end() && found->second != self) return found->second;
    end = begin;
  }
  return kNone;
}

// Cuts every loop of |parent|: its article with the lowest number, the
// oldest, becomes a root. Each article is walked once.
void CutLoops(const std::vector<ThreadArticle>& articles, std::vector<std::size_t>& parent) {
  enum : unsigned char { kUnseen, kOnPath, kDone };
  std::vector<unsigned char> state(parent.size(), kUnseen);
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < parent.size(); ++start) {
    path.clear();
    std::size_t at = start;
    while (at != kNone && state[at] == kUnseen) {
      state[at] = kOnPath;
      path.push_back(at);
      at = parent[at];
    }
    if (at != kNone && state[at] == kOnPath) {
      // The loop is the path from |at| on.
      auto loop = std::find(path.begin(), path.end(), at);
      auto oldest = std::min_element(loop, path.end(), [&articles](std::size_t a, std::size_t b) {
        return articles[a].number < articles[b].number;
      });
      parent[*oldest] = kNone;
    }
    for (std::size_t walked : path) state[walked] = kDone;
  }
}

}  // namespace

std::vector<ThreadLine> ThreadOf(const std::vector<ThreadArticle>& articles, std::int64_t number) {
  // In article order; equal numbers keep their given order.
  std::vector<std::size_t> order(articles.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&articles](std::size_t a, std::size_t b) {
    return articles[a].number < articles[b].number;
  });
  std::size_t target = kNone;
  for (std::size_t i : order) {
    if (articles[i].number == number) {
      target = i;
      break;
    }
  }
  if (target == kNone) return {};

  std::unordered_map<std::string_view, std::size_t> byId;
  byId.reserve(articles.size());
  for (std::size_t i = 0; i < articles.size(); ++i) {
    if (!articles[i].messageId.empty()) byId.emplace(articles[i].messageId, i);
  }
  std::vector<std::size_t> parent(articles.size());
  for (std::size_t i = 0; i < articles.size(); ++i) {
    parent[i] = NearestPresent(articles[i].references, i, byId);
  }
  CutLoops(articles, parent);

  std::size_t root = target;
  while (parent[root] != kNone) root = parent[root];

  // Each article's replies in article order, as one array with the start of
  // each article's run.
  std::vector<std::size_t> firstChild(articles.size() + 1, 0);
  for (std::size_t i = 0; i < articles.size(); ++i) {
    if (parent[i] != kNone) ++firstChild[parent[i] + 1];
  }
  std::partial_sum(firstChild.begin(), firstChild.end(), firstChild.begin());
  std::vector<std::size_t> children(firstChild.back());
  std::vector<std::size_t> filled(firstChild.begin(), firstChild.end() - 1);
  for (std::size_t i : order) {
    if (parent[i] != kNone) children[filled[parent[i]]++] = i;
  }

  std::vector<ThreadLine> lines;
  std::vector<ThreadLine> pending{{root, 0}};
  while (!pending.empty()) {
    const ThreadLine line = pending.back();
    pending.pop_back();
    lines.push_back(line);
    for (std::size_t c = firstChild[line.article + 1]; c > firstChild[line.article]; --c) {
      pending.push_back({children[c - 1], line.depth + 1});
    }
  }
  return lines;
}

}  // namespace view
