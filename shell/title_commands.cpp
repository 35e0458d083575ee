// title, titles and searchtitle.
#include <cstdint>

#include "../nntp/number.h"
#include "commands.h"
#include "escape_key.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "output.h"

namespace {

// Lists the articles from..last of the current group, printing "number
// subject" for each subject that |wanted| accepts as it is read, and polls
// Esc after every article. The walk is done in 64 bits so that a last number
// of 2147483647 ends it instead of wrapping around.
//
// A server that refuses an article with 480 until the user logs in stops
// the listing there, once: the replies still in flight are read and dropped
// by Titles, and after a login made at the terminal the listing goes on
// from that article.
template <typename Wanted>
void ListTitles(std::int64_t from, std::int64_t last, Wanted wanted) {
  bool mayAskForLogin = CanAskForLogin();
  bool refused = false;
  std::int64_t refusedAt = from;
  const auto visit = [&](int number, bool fetched) {
    if (!fetched && mayAskForLogin && g_nntp.GetStatus().compare(0, 3, "480") == 0) {
      refused = true;
      refusedAt = number;
      return false;
    }
    if (fetched && wanted(g_nntp.GetStatus())) {
      PrintLine(std::to_string(number) + ' ' + g_nntp.GetStatus());
    }
    if (EscapeKeyDown()) {
      PrintLine(messages::kBreak);
      return false;
    }
    return true;
  };
  g_nntp.Titles(from, last, visit);
  if (!refused) return;
  mayAskForLogin = false;
  if (LogInAfterRefusal() == LoginRetry::kLoggedIn) g_nntp.Titles(refusedAt, last, visit);
}

}  // namespace

void RunTitle(const std::string& number) {
  bool rejected;
  WithLogin([&number] { return g_nntp.Title(ToNumber(number)); }, rejected);
  if (!rejected) PrintLine(g_nntp.GetStatus());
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
