#include "unfold.h"

namespace view {

namespace {

bool IsFoldingSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string Unfold(std::string_view field) {
  std::string unfolded;
  unfolded.reserve(field.size());
  while (!field.empty()) {
    const std::size_t lf = field.find('\n');
    if (lf == std::string_view::npos) {
      unfolded.append(field);
      break;
    }
    std::size_t end = lf;
    if (end > 0 && field[end - 1] == '\r') --end;
    unfolded.append(field.substr(0, end));
    field.remove_prefix(lf + 1);
    // A line end inside the field that is not a fold is kept, to be shown.
    if (!field.empty() && !IsFoldingSpace(field[0])) unfolded.append("\n");
  }
  return unfolded;
}

}  // namespace view
