// Header unfolding (RFC 5322, 2.2.3): a field that the sender folded over
// several lines, each continuation line starting with a space or a tab, made
// one line again.
#pragma once

#include <string>
#include <string_view>

namespace view {

// |field| with every line end (CR LF, or a bare LF) that a space or tab
// follows removed; the space or tab stays. A line end that nothing of the
// field follows is removed too.
std::string Unfold(std::string_view field);

}  // namespace view
