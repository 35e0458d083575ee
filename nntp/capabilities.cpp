#include "capabilities.h"

#include <algorithm>

#include "../platform/ascii.h"

namespace {

std::string Upper(std::string_view word) {
  std::string upper(word);
  std::transform(upper.begin(), upper.end(), upper.begin(), platform::AsciiToUpper);
  return upper;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void ServerCapabilities::Clear() { m_lines.clear(); }

void ServerCapabilities::Add(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > start) words.push_back(Upper(line.substr(start, at - start)));
  }
  if (!words.empty()) m_lines.push_back(std::move(words));
}

bool ServerCapabilities::Has(std::string_view label) const {
  const std::string wanted = Upper(label);
  return std::any_of(
      m_lines.begin(), m_lines.end(),
      [&wanted](const std::vector<std::string>& words) { return words[0] == wanted; });
}

bool ServerCapabilities::HasArgument(std::string_view label, std::string_view argument) const {
  const std::string wantedLabel = Upper(label);
  const std::string wanted = Upper(argument);
  return std::any_of(m_lines.begin(), m_lines.end(), [&](const std::vector<std::string>& words) {
    return words[0] == wantedLabel &&
           std::find(words.begin() + 1, words.end(), wanted) != words.end();
  });
}
