// list, search and group.
#include "commands.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "output.h"

namespace {

// "name first last", as list and search show an entry.
void PrintGroupEntry(const CNNTP::CGroup& group, std::string& line) {
  line = group.GetName();
  line += ' ';
  line += std::to_string(group.GetFirst());
  line += ' ';
  line += std::to_string(group.GetLast());
  PrintLine(line);
}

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
  std::string line;
  for (auto entry = g_nntp.GroupsBegin(); entry != g_nntp.GroupsEnd(); ++entry) {
    PrintGroupEntry(**entry, line);
  }
  PrintGroupCount(static_cast<std::size_t>(g_nntp.GroupsEnd() - g_nntp.GroupsBegin()));
}

void RunSearch(const std::string& keyword) {
  // Fetched only while no list was ever read completely; nothing of that
  // fetch is shown.
  bool rejected;
  if (g_nntp.GetListTime() == 0) WithLogin([] { return g_nntp.List(); }, rejected);
  std::size_t matches = 0;
  std::string line;
  for (auto entry = g_nntp.GroupsBegin(); entry != g_nntp.GroupsEnd(); ++entry) {
    if ((*entry)->GetName().find(keyword) == std::string::npos) continue;
    PrintGroupEntry(**entry, line);
    ++matches;
  }
  PrintGroupCount(matches);
}

void RunGroup(const std::string& name) {
  bool rejected;
  WithLogin([&name] { return g_nntp.Group(name); }, rejected);
  if (!rejected) PrintLine(g_nntp.GetStatus());
}
