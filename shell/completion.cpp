#include "completion.h"

#include <algorithm>
#include <string>

#include "../platform/console.h"
#include "../platform/console_charset.h"
#include "globals.h"
#include "interpreter.h"
#include "messages.h"
#include "output.h"

namespace {

// More choices than this are not listed: a line says how many there are.
constexpr std::size_t kMostChoicesShown = 100;

// The length of |shared| cut back to the end of its last whole character.
std::size_t WholeCharacters(std::string_view shared) {
  std::size_t end = 0;
  while (end < shared.size()) {
    const std::size_t next =
        end + (platform::IsShiftJisLeadByte(static_cast<unsigned char>(shared[end])) ? 2 : 1);
    if (next > shared.size()) break;
    end = next;
  }
  return end;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The candidates after the command word that take a group name.
std::vector<std::string_view> GroupNames() {
  std::vector<std::string_view> names;
  for (auto it = g_nntp.GroupsBegin(); it != g_nntp.GroupsEnd(); ++it)
    names.push_back(it->GetName());
  return names;
}

bool TakesGroupName(std::string_view word) { return word == "group" || word == "search"; }

// |completion|, code page 932, in the terminal's character set.
platform::Completion Shown(const platform::Completion& completion) {
  platform::Completion shown;
  shown.insert = ShownAtTerminal(completion.insert);
  if (completion.choices.size() > kMostChoicesShown) {
    shown.choices.push_back(
        ShownAtTerminal(messages::kTooManyChoices + std::to_string(completion.choices.size())));
    return shown;
  }
  for (const std::string& choice : completion.choices)
    shown.choices.push_back(ShownAtTerminal(choice));
  return shown;
}

}  // namespace

platform::Completion CompleteAmong(std::string_view prefix,
                                   const std::vector<std::string_view>& candidates,
                                   std::string_view after) {
  std::vector<std::string_view> fitting;
  for (std::string_view candidate : candidates) {
    if (StartsWith(candidate, prefix)) fitting.push_back(candidate);
  }
  platform::Completion completion;
  if (fitting.empty()) return completion;
  if (fitting.size() == 1) {
    completion.insert = std::string(fitting[0].substr(prefix.size())) + std::string(after);
    return completion;
  }
  std::string_view shared = fitting[0];
  for (std::string_view candidate : fitting) {
    const auto differ =
        std::mismatch(shared.begin(), shared.end(), candidate.begin(), candidate.end());
    shared = shared.substr(0, static_cast<std::size_t>(differ.first - shared.begin()));
  }
  shared = shared.substr(0, WholeCharacters(shared));
  if (shared.size() > prefix.size()) {
    completion.insert = std::string(shared.substr(prefix.size()));
    return completion;
  }
  for (std::string_view candidate : fitting) completion.choices.emplace_back(candidate);
  return completion;
}

platform::Completion CompleteTyped(std::string_view beforeCursor) {
  std::string before(beforeCursor);
  if (!platform::TypedLineToShiftJis(before)) return {};
  const std::size_t space = before.find(' ');
  if (space == std::string::npos) return Shown(CompleteAmong(before, CommandWords(), " "));
  if (!TakesGroupName(std::string_view(before).substr(0, space))) return {};
  const std::size_t start = before.find_first_not_of(' ', space);
  const std::string_view prefix =
      start == std::string::npos ? std::string_view() : std::string_view(before).substr(start);
  return Shown(CompleteAmong(prefix, GroupNames(), ""));
}
