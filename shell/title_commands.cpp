// title, titles and searchtitle.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "../nntp/number.h"
#include "../nntp/subject_lines.h"
#include "../view/text.h"
#include "commands.h"
#include "escape_key.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "newsrc_store.h"
#include "output.h"
#include "pager.h"
#include "reading_view.h"
#include "reconnect.h"

namespace {

// The subject that the last fetch gave, as the reading view shows it.
// Whatever request gave it, the subject reads the same: as HDR and OVER give
// it, TAB, CR and LF spaces, with one space in front.
std::string ShownSubject() {
  return view::RenderSubject(ViewSubjectText(g_nntp.GetStatus() + g_nntp.GetSubjectFolds()));
}

// The listing's requests: in the reading view one per range of articles,
// where the server takes one; elsewhere STAT and HEAD for each article.
// A reply whose lines cannot be read ends the listing with a line that
// says so.
void FetchTitles(std::int64_t from, std::int64_t last, const CNNTP::TitleVisitor& visit) {
  if (!ReadingViewOn()) {
    g_nntp.Titles(from, last, visit);
    return;
  }
  if (g_nntp.Subjects(from, last, visit) == CNNTP::SubjectsEnd::kBrokenReply) {
    PrintLine(messages::kSubjectReplyBroken);
  }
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
//
// False when the listing was stopped before its end (by Esc, or a login
// refused).
template <typename Wanted>
bool ListTitles(std::int64_t from, std::int64_t last, Wanted wanted) {
  const bool shown = ReadingViewOn();
  bool mayAskForLogin = CanAskForLogin();
  bool refused = false;
  bool stopped = false;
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
      if (wanted(subject)) {
        PrintRenderedLine(ReadMarkFor(number) + std::to_string(number) + ' ' + subject);
      }
    } else if (fetched && wanted(g_nntp.GetStatus())) {
      PrintLine(std::to_string(number) + ' ' + g_nntp.GetStatus());
    }
    // Ended at the pager's question: the replies in flight are drained as
    // after a break.
    if (OutputEnded()) return false;
    if (EscapeKeyDown()) {
      PrintLine(messages::kBreak);
      stopped = true;
      return false;
    }
    return true;
  };
  const auto list = [&](std::int64_t start) {
    next = start;
    FetchTitles(start, last, visit);
    if (!refused && RecoverConnection() == Recovery::kReconnected) {
      FetchTitles(next, last, visit);
      GiveUpIfLost();
    }
  };
  list(from);
  if (!refused) return !stopped;
  mayAskForLogin = false;
  if (LogInAfterRefusal() != LoginRetry::kLoggedIn) return false;
  list(refusedAt);
  return !stopped;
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

// The unread articles only: each run of them is listed as titles lists a
// range.
void RunNew(const std::string&) {
  CNNTP::CGroup group = g_nntp.GetCurrentGroup();
  const newsrc::ReadSet* read = ReadArticles(group.GetName());
  std::int64_t from = group.GetFirst();
  const std::int64_t last = group.GetLast();
  while (from <= last) {
    if (read != nullptr) {
      const std::optional<std::int64_t> unread = read->FirstMissing(from, last);
      if (!unread) return;
      from = *unread;
    }
    std::int64_t runEnd = last;
    if (read != nullptr) {
      for (const auto& range : read->Ranges()) {
        if (range.first > from) {
          runEnd = std::min(last, range.first - 1);
          break;
        }
      }
    }
    if (!ListTitles(from, runEnd, [](const std::string&) { return true; })) return;
    from = runEnd + 1;
  }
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
