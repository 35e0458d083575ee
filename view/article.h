// A whole article rendered for a person: the header fields unfolded, with
// their encoded words decoded; the body by its MIME structure, each text
// part undone of its transfer encoding and made Unicode from its charset
// (guessed where it names none); a message enclosed in it (message/rfc822)
// after a line that names it, shown as the article is, nested up to a
// bound; every other part one line; control characters visible.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "article_lines.h"

namespace view {

// The text is handed on in pieces of about this many bytes, each ending at
// a line end (a line longer than this is one piece), so that an article of
// any size costs no second copy of itself.
constexpr std::size_t kRenderedPieceBytes = 64 * 1024;

using RenderedPiece = std::function<void(std::string_view utf8)>;

// Renders the lines of |article| as UTF-8 lines that each end in LF,
// handed to |piece| in order.
void RenderArticle(const TextLines& article, const RenderedPiece& piece);

}  // namespace view
