// Tab at the prompt: the command word, and after `group` or `search` a
// group name from the stored group list (the last `list`).
#pragma once

#include <string_view>
#include <vector>

#include "../platform/line_editor.h"

// The completion of |prefix| among |candidates| (code page 932): when one
// fits, the rest of it and |after|; when several fit, the longest beginning
// they share, cut at a whole character, when it is longer than |prefix|;
// otherwise the ones that fit, as choices to show. Nothing when none fits.
platform::Completion CompleteAmong(std::string_view prefix,
                                   const std::vector<std::string_view>& candidates,
                                   std::string_view after);

// What Tab adds to a line typed at the terminal, |beforeCursor| being the
// line up to the cursor, in the terminal's character set, as the result
// is. A command word gets a space after it; a group name none, as a space
// would become part of the argument.
platform::Completion CompleteTyped(std::string_view beforeCursor);
