/*
 * Cuts fields off a line by advancing the caller's view; nothing is copied, so a field lives only
 * as long as the line's bytes.
 */
#include "fields.h"

void SkipSpaces(std::string_view& rest) {
  std::size_t next = rest.find_first_not_of(' ');
  rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
}

std::string_view TakeField(std::string_view& rest) {
  std::size_t space = rest.find(' ');
  std::string_view field = rest.substr(0, space);
  rest.remove_prefix(field.size());
  SkipSpaces(rest);
  return field;
}
