// A Windows console edits the lines typed at it (its cooked input, with its
// own history and keys), so the prompt reads them as they come.
#include "../line_editor.h"

namespace platform {

std::unique_ptr<LineEditor> OpenLineEditor(Completer, std::string&) { return nullptr; }

}  // namespace platform
