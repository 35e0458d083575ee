// title, titles and searchtitle.
#include <cstdint>

#include "../nntp/number.h"
#include "commands.h"
#include "escape_key.h"
#include "globals.h"
#include "messages.h"
#include "output.h"

namespace {

// Lists the articles from..last of the current group, printing "number
// subject" for each subject that |wanted| accepts as it is read, and polls
// Esc after every article. The walk is done in 64 bits so that a last number
// of 2147483647 ends it instead of wrapping around.
template <typename Wanted>
void ListTitles(std::int64_t from, std::int64_t last, Wanted wanted) {
  g_nntp.Titles(from, last, [&wanted](int number, bool fetched) {
    if (fetched && wanted(g_nntp.GetStatus())) {
      PrintLine(std::to_string(number) + ' ' + g_nntp.GetStatus());
    }
    if (EscapeKeyDown()) {
      PrintLine(messages::kBreak);
      return false;
    }
    return true;
  });
}

}  // namespace

void RunTitle(const std::string& number) {
  g_nntp.Title(ToNumber(number));
  PrintLine(g_nntp.GetStatus());
}

void RunTitles(const std::string& start) {
  CNNTP::CGroup group = g_nntp.GetCurrentGroup();
  std::int64_t from = start.empty() ? -1 : ToNumber(start);
  if (from < group.GetFirst()) from = group.GetFirst();
  ListTitles(from, group.GetLast(), [](const std::string&) { return true; });
}

void RunSearchTitle(const std::string& keyword) {
  CNNTP::CGroup group = g_nntp.GetCurrentGroup();
  ListTitles(group.GetFirst(), group.GetLast(), [&keyword](const std::string& subject) {
    return subject.find(keyword) != std::string::npos;
  });
}
