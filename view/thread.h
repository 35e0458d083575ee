// Threads as a tree: which articles answer which, from their References.
// Pure: no sockets, no console.
//
// An article's parent is the nearest of its References (the last present)
// that is among the articles given: so an article whose parent is gone sits
// under the nearest ancestor that is there. Replies follow their parent in
// article order. References that loop are cut where the loop closes, and
// nothing here recurses: a chain of any depth takes memory in proportion to
// the articles, no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace view {

struct ThreadArticle {
  std::int64_t number = 0;
  std::string_view messageId;   // "<...>"
  std::string_view references;  // Message-IDs separated by blanks, oldest first
};

struct ThreadLine {
  std::size_t article;  // index into the articles given
  std::size_t depth;    // 0 for the root
};

// The thread that the article numbered |number| belongs to, from its root,
// each article after its parent and its parent's earlier replies; empty
// when no article has that number. When two articles have the same number
// or the same Message-ID, the first given counts.
std::vector<ThreadLine> ThreadOf(const std::vector<ThreadArticle>& articles, std::int64_t number);

}  // namespace view
