// list, search and group.
#include <cstdint>
#include <string_view>

#include "commands.h"
#include "globals.h"
#include "group_entry.h"
#include "login.h"
#include "messages.h"
#include "output.h"
#include "pager.h"

namespace {

void PrintGroupCount(std::size_t count) {
  PrintLine(std::to_string(count) + messages::kGroupsSuffix);
}

}  // namespace

void RunList(const std::string&) {
  bool rejected;
  bool listed = WithLogin([] { return g_nntp.List(); }, rejected);
  if (rejected) return;
  PrintLine(g_nntp.GetStatus());
  if (!listed) return;
  std::string scratch;
  for (const CGroupStore::Entry entry : g_nntp.GetGroups()) {
    if (OutputEnded()) return;
    PrintLine(GroupEntryText(entry.GetLine(), scratch));
  }
  PrintGroupCount(g_nntp.GetGroups().Size());
}

void RunSearch(const std::string& keyword) {
  // Fetched only while no list was ever read completely; nothing of that
  // fetch is shown.
  bool rejected;
  // The outcome is not looked at: the search runs over whatever the store then holds, so with no
  // entries the count shown is 0.
  if (g_nntp.GetListTime() == 0) WithLogin([] { return g_nntp.List(); }, rejected);
  const CGroupStore& groups = g_nntp.GetGroups();
  std::size_t matches = 0;
  std::string scratch;
  ForEachGroupNamed(groups, keyword, [&](std::size_t index) {
    PrintLine(GroupEntryText(groups[index].GetLine(), scratch));
    ++matches;
  });
  PrintGroupCount(matches);
}

void RunGroup(const std::string& name) {
  bool rejected;
  WithLogin([&name] { return g_nntp.Group(name); }, rejected);
  if (!rejected) PrintLine(g_nntp.GetStatus());
}
