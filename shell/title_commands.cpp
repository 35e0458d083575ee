// title, titles and searchtitle.
#include <cstdint>

#include "../nntp/number.h"
#include "../view/text.h"
#include "commands.h"
#include "escape_key.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "output.h"
#include "reading_view.h"
#include "reconnect.h"

namespace {

// The subject that the last fetch gave, as the reading view shows it.
std::string ShownSubject() {
  return view::RenderSubject(g_nntp.GetStatus() + g_nntp.GetSubjectFolds());
}

// Lists the articles from..last of the current group, printing "number
// subject" for each subject that |wanted| accepts as it is read, and polls
// Esc after every article. Outside the reading view |wanted| is given the
// subject as received; in it, the subject as shown, and the line shows that.
// The walk is done in 64 bits so that a last number of 2147483647 ends it
// instead of wrapping around.
//
// A server that refuses an article with 480 until the user logs in stops
// the listing there, once: the replies still in flight are read and dropped
// by Titles, and after a login made at the terminal the listing goes on
// from that article. A connection lost under the listing comes back
// (reconnect.h), and the listing goes on from the article it cut, once.
template <typename Wanted>
void ListTitles(std::int64_t from, std::int64_t last, Wanted wanted) {
  const bool shown = ReadingViewOn();
  bool mayAskForLogin = CanAskForLogin();
  bool refused = false;
  std::int64_t refusedAt = from;
  std::int64_t next = from;  // the first article not yet told of
  const auto visit = [&](int number, bool fetched) {
    next = static_cast<std::int64_t>(number) + 1;
    if (!fetched && mayAskForLogin && g_nntp.GetStatus().compare(0, 3, "480") == 0) {
      refused = true;
      refusedAt = number;
      return false;
    }
    if (fetched && shown) {
      const std::string subject = ShownSubject();
      if (wanted(subject)) PrintRenderedLine(std::to_string(number) + ' ' + subject);
    } else if (fetched && wanted(g_nntp.GetStatus())) {
      PrintLine(std::to_string(number) + ' ' + g_nntp.GetStatus());
    }
    if (EscapeKeyDown()) {
      PrintLine(messages::kBreak);
      return false;
    }
    return true;
  };
  const auto list = [&](std::int64_t start) {
    next = start;
    g_nntp.Titles(start, last, visit);
    if (!refused && RecoverConnection() == Recovery::kReconnected) {
      g_nntp.Titles(next, last, visit);
      GiveUpIfLost();
    }
  };
  list(from);
  if (!refused) return;
  mayAskForLogin = false;
  if (LogInAfterRefusal() == LoginRetry::kLoggedIn) list(refusedAt);
}

}  // namespace

void RunTitle(const std::string& number) {
  bool rejected;
  const bool fetched = WithLogin([&number] { return g_nntp.Title(ToNumber(number)); }, rejected);
  if (rejected) return;
  if (fetched && ReadingViewOn()) {
    PrintRenderedLine(ShownSubject());
    return;
  }
  PrintLine(g_nntp.GetStatus());
}

void RunTitles(const std::string& start) {
  CNNTP::CGroup group = g_nntp.GetCurrentGroup();
  std::int64_t from = start.empty() ? -1 : ToNumber(start);
  if (from < group.GetFirst()) from = group.GetFirst();
  ListTitles(from, group.GetLast(), [](const std::string&) { return true; });
}

// In the reading view the keyword, typed as code page 932, is compared in
// Unicode with the subject as shown, so that it finds a subject whatever its
// encoding; outside it, byte for byte with the subject as received.
void RunSearchTitle(const std::string& keyword) {
  CNNTP::CGroup group = g_nntp.GetCurrentGroup();
  const std::string wanted = ReadingViewOn() ? view::RenderReaderText(keyword) : keyword;
  ListTitles(group.GetFirst(), group.GetLast(), [&wanted](const std::string& subject) {
    return subject.find(wanted) != std::string::npos;
  });
}
