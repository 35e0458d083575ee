// The commands of read marks and threads: next, new, catchup, subscribe,
// unsubscribe, groups and thread; and the marks that showing an article
// makes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../nntp/number.h"
#include "../view/text.h"
#include "../view/thread.h"
#include "commands.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "newsrc_store.h"
#include "output.h"
#include "reading_view.h"

namespace {

// The article shown last, and in which group, where next goes on from.
struct Position {
  std::string group;
  std::int64_t number = 0;
};
Position g_lastShown;

// The group selected, or null with the line that says so printed.
bool CurrentGroupOrSay(CNNTP::CGroup& group) {
  group = g_nntp.GetCurrentGroup();
  if (!group.GetName().empty()) return true;
  PrintLine(messages::kHintNoGroup);
  return false;
}

bool NewsrcOrSay() {
  if (NewsrcInUse()) return true;
  PrintLine(messages::kNoNewsrc);
  return false;
}

}  // namespace

std::string ReadMarkFor(std::int64_t number) {
  return IsRead(g_nntp.GetCurrentGroup().GetName(), number) ? "* " : "";
}

void ArticleShown(std::int64_t number) {
  const std::string group = g_nntp.GetCurrentGroup().GetName();
  if (group.empty() || number <= 0) return;
  MarkRead(group, number, number);
  g_lastShown = {group, number};
}

bool IsMessageIdArgument(const std::string& argument) {
  if (argument.size() < 3 || argument.front() != '<' || argument.back() != '>') return false;
  return std::none_of(argument.begin(), argument.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

void RunNext(const std::string&) {
  CNNTP::CGroup group;
  if (!CurrentGroupOrSay(group)) return;
  std::int64_t from = group.GetFirst();
  if (g_lastShown.group == group.GetName()) from = std::max(from, g_lastShown.number + 1);
  for (;;) {
    const newsrc::ReadSet* read = ReadArticles(group.GetName());
    std::optional<std::int64_t> unread;
    if (read != nullptr) {
      unread = read->FirstMissing(from, group.GetLast());
    } else if (from <= group.GetLast()) {
      unread = from;
    }
    if (!unread) {
      PrintLine(messages::kNoUnreadArticle);
      return;
    }
    const int number = static_cast<int>(*unread);
    bool rejected;
    const bool fetched = WithLogin([number] { return g_nntp.Article(number); }, rejected);
    if (rejected) return;
    // A number the group does not have (expired, cancelled) is passed over.
    if (!fetched && g_nntp.GetStatus().compare(0, 3, "423") == 0) {
      from = *unread + 1;
      continue;
    }
    if (fetched) ArticleShown(number);
    PrintFetchedArticle();
    return;
  }
}

void RunCatchup(const std::string&) {
  CNNTP::CGroup group;
  if (!CurrentGroupOrSay(group) || !NewsrcOrSay()) return;
  // From 1: the numbers that expired before the first are read as well, as
  // the other readers of the file write it.
  if (group.GetLast() >= 1) MarkRead(group.GetName(), 1, group.GetLast());
}

void RunSubscribe(const std::string& name) {
  if (!NewsrcOrSay()) return;
  SetSubscribed(name, true);
  PrintLine(messages::kSubscribed + name);
}

void RunUnsubscribe(const std::string& name) {
  if (!NewsrcOrSay()) return;
  SetSubscribed(name, false);
  PrintLine(messages::kUnsubscribed + name);
}

void RunGroups(const std::string&) {
  if (!NewsrcOrSay()) return;
  const std::vector<std::string> names = SubscribedGroups();
  if (names.empty()) return;
  const std::vector<CNNTP::GroupNumbers> counts = g_nntp.GroupCounts(names);
  if (counts.empty()) {
    PrintLine(g_nntp.GetStatus());
    return;
  }
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const CNNTP::GroupNumbers& numbers = counts[i];
    if (!numbers.selected) {
      PrintLine(names[i] + ' ' + numbers.statusLine);
      continue;
    }
    std::int64_t unread = 0;
    if (numbers.last >= numbers.first && numbers.last > 0) {
      const std::int64_t first = std::max<std::int64_t>(numbers.first, 1);
      const newsrc::ReadSet* read = ReadArticles(names[i]);
      unread =
          numbers.last - first + 1 - (read != nullptr ? read->CountIn(first, numbers.last) : 0);
    }
    PrintLine(names[i] + ' ' + std::to_string(unread));
  }
}

void RunThread(const std::string& argument) {
  CNNTP::CGroup group;
  if (!CurrentGroupOrSay(group)) return;
  const std::int32_t number = ToNumber(argument);
  std::vector<CNNTP::ThreadFields> fields;
  bool rejected;
  const bool fetched = WithLogin(
      [&] { return g_nntp.ThreadHeaders(group.GetFirst(), group.GetLast(), fields); }, rejected);
  if (rejected) return;
  if (!fetched) {
    PrintLine(g_nntp.GetStatus());
    return;
  }
  std::vector<view::ThreadArticle> articles;
  articles.reserve(fields.size());
  for (const CNNTP::ThreadFields& field : fields) {
    articles.push_back({field.number, field.messageId, field.references});
  }
  const std::vector<view::ThreadLine> lines = view::ThreadOf(articles, number);
  if (lines.empty()) {
    PrintLine(messages::kThreadNotFound);
    return;
  }
  const bool shown = ReadingViewOn();
  for (const view::ThreadLine& line : lines) {
    const CNNTP::ThreadFields& article = fields[line.article];
    const std::string head = std::to_string(article.number) + ' ' +
                             std::string(2 * std::min(line.depth, kMaxThreadIndent), ' ');
    if (shown) {
      PrintRenderedLine(ReadMarkFor(article.number) + head + view::RenderSubject(article.subject));
    } else {
      PrintLine(head + article.subject);
    }
  }
}
