#include "tests/torture/exchange.h"

#include <cstdlib>
#include <memory>

#include "shell/escape_key.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/session.h"
#include "tests/support/console_text.h"

const std::string kGreeting =
    "200 news.example.org InterNetNews NNRP server INN 2.6.4 ready (posting ok)\r\n";
const std::string kBye = "205 bye.\r\n";
const std::string kGroupReply = "211 3 1 3 misc.test\r\n";

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

namespace {

const std::string kList =
    "215 Newsgroups in form \"group high low flags\".\r\n"
    "comp.lang.c++ 0000012345 0000010000 y\r\n"
    "comp.os.linux.networking 4242 17 m\r\n"
    "fj.comp.lang.c 900 1 y\r\n"
    "misc.test 300 1 y\r\n"
    ".\r\n";
const std::string kArticle =
    "220 1 <1@news.example.org> article\r\n"
    "Path: news.example.org!not-for-mail\r\n"
    "From: Taro Yamada <taro@example.jp>\r\n"
    "Newsgroups: misc.test\r\n"
    "Subject: Re: meeting\r\n"
    "\r\n"
    "See you at ten.\r\n"
    "..a line that began with a period\r\n"
    "a CR\rinside\n"
    ".\r\n";
const char* const kSubjects[] = {"Re: meeting", "Lunch", "meeting notes"};
const std::string kArticleById =
    "220 7 <7@news.example.org> article\r\n"
    "Subject: by id\r\n"
    "\r\n"
    "body\r\n"
    ".\r\n";
const std::string kOverview =
    "224 Overview information follows\r\n"
    "1\tRe: meeting\tTaro\tdate\t<1@news.example.org>\t\t100\t5\r\n"
    "2\tLunch\tTaro\tdate\t<2@news.example.org>\t<1@news.example.org>\t100\t5\r\n"
    ".\r\n";

std::string Stat(int n) {
  return "223 " + std::to_string(n) + " <" + std::to_string(n) + "@news.example.org> status\r\n";
}
std::string Head(int n) {
  return "221 " + std::to_string(n) + " <" + std::to_string(n) + "@news.example.org> head\r\n" +
         "Path: news.example.org!not-for-mail\r\n"
         "From: Taro Yamada <taro@example.jp>\r\n"
         "Newsgroups: misc.test\r\n"
         "Subject: " +
         kSubjects[n - 1] +
         "\r\n"
         "Message-ID: <" +
         std::to_string(n) +
         "@news.example.org>\r\n"
         ".\r\n";
}

// The lines a reader of |text| has completely: up to and including the last
// LF, each without LF and one CR.
std::vector<std::string> WholeLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    std::string line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string ListOutput(const std::string& statusLine, const std::vector<std::string>& entries) {
  std::string out = statusLine + "\r\n\n";
  for (const std::string& e : entries) out += e + "\n";
  return out + std::to_string(entries.size()) + "groups\n";
}

// One article of a listing: the replies to its STAT and HEAD, and whether
// the STAT was accepted (a refused one's HEAD reply is read and dropped).
struct Listed {
  int number;
  std::string stat;
  std::string head;
  bool accepted;
};

std::vector<Listed> AllAccepted() {
  return {{1, Stat(1), Head(1), true}, {2, Stat(2), Head(2), true}, {3, Stat(3), Head(3), true}};
}

// Article 2 refused: the HEAD sent with its STAT answers with the header of
// article 1, still the server's current article.
std::vector<Listed> SecondRefused() {
  return {{1, Stat(1), Head(1), true},
          {2, "423 No such article number in this group\r\n", Head(1), false},
          {3, Stat(3), Head(3), true}};
}

// The titles of the articles whose exchange ends within |prefix| bytes of
// the STAT and HEAD replies, as titles (with no keyword) or searchtitle
// shows them.
std::string TitlesOutput(const std::vector<Listed>& articles, std::size_t prefix,
                         const std::string& keyword) {
  std::string out;
  std::size_t end = 0;
  for (const Listed& a : articles) {
    end += a.stat.size() + a.head.size();
    if (end > prefix) break;
    std::string subject = std::string(" ") + kSubjects[a.number - 1];
    if (a.accepted && subject.find(keyword) != std::string::npos) {
      out += std::to_string(a.number) + " " + subject + "\n";
    }
  }
  return out;
}

// A well-behaved server's answer to each request of the exchange: GROUP
// selects the group's first article, STAT of a listed article selects it
// when it is accepted, HEAD gives the selected one's header.
std::function<Reply(const std::string&)> Answering(const std::vector<Listed>& articles) {
  auto current = std::make_shared<int>(0);
  return [articles, current](const std::string& request) -> Reply {
    if (request == "GROUP misc.test") {
      *current = 1;
      return kGroupReply;
    }
    if (request == "LIST") return kList;
    if (request == "ARTICLE 1") return kArticle;
    if (request == "ARTICLE <7@news.example.org>") return kArticleById;
    if (request.compare(0, 5, "OVER ") == 0 || request.compare(0, 6, "XOVER ") == 0) return kOverview;
    if (request == "QUIT") return kBye;
    if (request.compare(0, 5, "STAT ") == 0) {
      const int n = std::atoi(request.c_str() + 5);
      for (const Listed& a : articles) {
        if (a.number != n) continue;
        if (a.accepted) *current = n;
        return a.stat;
      }
      return "423 No such article number in this group\r\n";
    }
    if (request == "HEAD") return *current != 0 ? Head(*current) : "420 No current article\r\n";
    return "500 What?\r\n";
  };
}

// What article prints when the connection ends after |k| bytes of |reply|.
std::string ArticleOutput(const std::string& reply, std::size_t k) {
  std::string got = reply.substr(0, k);
  std::size_t lf = got.find('\n');
  // A refused status line is the status text; an accepted one, cut before
  // its LF, is followed by no line at all.
  if (lf == std::string::npos) return (got.empty() || got[0] != '2' ? got : "") + "\n";
  // A cut article keeps the lines that arrived whole.
  std::string text;
  for (const std::string& line : WholeLines(got.substr(lf + 1))) text += line + "\r\n";
  return text + "\n";
}

std::vector<std::string> TitleReplies(const std::vector<Listed>& articles) {
  std::vector<std::string> replies;
  for (const Listed& a : articles) {
    replies.push_back(a.stat);
    replies.push_back(a.head);
  }
  return replies;
}

}  // namespace

std::vector<Operation> Operations() {
  const std::vector<std::string> kEntries = {"comp.lang.c++ 12345 10000",
                                             "comp.os.linux.networking 4242 17",
                                             "fj.comp.lang.c 900 1", "misc.test 300 1"};
  std::vector<Operation> ops;
  ops.push_back({"list", {}, {}, {kList}, "list", false, false, [=](std::size_t k) {
                   std::string got = kList.substr(0, k);
                   if (k == kList.size()) return ListOutput(FirstLine(kList), kEntries);
                   // A cut list is no list: the status text alone.
                   return FirstLine(got) + "\r\n\n";
                 }});
  ops.push_back({"search", {}, {}, {kList}, "search comp", false, true, [=](std::size_t k) {
                   if (k == kList.size())
                     return kEntries[0] + "\n" + kEntries[1] + "\n" + kEntries[2] + "\n3groups\n";
                   return std::string("0groups\n");
                 }});
  ops.push_back(
      {"group", {}, {}, {kGroupReply}, "group misc.test", false, false, [=](std::size_t k) {
         return FirstLine(kGroupReply.substr(0, k)) + "\n";
       }});
  ops.push_back({"title", {}, {}, {Stat(2), Head(2)}, "title 2", false, false, [=](std::size_t k) {
                   // A cut STAT reply or header gives no subject.
                   if (k == Stat(2).size() + Head(2).size()) return std::string(" Lunch\n");
                   return std::string("\n");
                 }});
  const struct {
    const char* name;
    const char* command;
    std::vector<Listed> articles;
    const char* keyword;
  } listings[] = {{"titles", "titles", AllAccepted(), ""},
                  {"titles, one number refused", "titles", SecondRefused(), ""},
                  {"searchtitle", "searchtitle meet", AllAccepted(), "meet"}};
  for (const auto& l : listings) {
    const std::vector<Listed> articles = l.articles;
    const std::string keyword = l.keyword;
    ops.push_back({l.name,
                   {kGroupReply},
                   {"group misc.test"},
                   TitleReplies(articles),
                   l.command,
                   false,
                   false,
                   [=](std::size_t k) { return TitlesOutput(articles, k, keyword); },
                   true,
                   Answering(articles)});
  }
  ops.push_back({"article",
                 {kGroupReply},
                 {"group misc.test"},
                 {kArticle},
                 "article 1",
                 false,
                 false,
                 [=](std::size_t k) { return ArticleOutput(kArticle, k); }});
  ops.push_back({"article by Message-ID",
                 {kGroupReply},
                 {"group misc.test"},
                 {kArticleById},
                 "article <7@news.example.org>",
                 false,
                 false,
                 [=](std::size_t k) { return ArticleOutput(kArticleById, k); }});
  ops.push_back({"thread",
                 {kGroupReply},
                 {"group misc.test"},
                 {kOverview},
                 "thread 2",
                 false,
                 false,
                 [=](std::size_t k) {
                   if (k == kOverview.size()) return std::string("1 Re: meeting\n2   Lunch\n");
                   // A cut overview is none: its status line, as far as it came.
                   return FirstLine(kOverview.substr(0, k)) + "\n";
                 }});
  for (const std::string reply :
       {"205 closing connection - goodbye!\r\n", "205 Bye. See you\r\n"}) {
    ops.push_back({"quit", {}, {}, {reply}, "quit", true, false, [=](std::size_t k) {
                     // Read up to the first period or the end of the connection.
                     std::string got = reply.substr(0, k);
                     got = got.substr(0, got.find('.'));
                     if (!got.empty() && got.back() == '\r') got.pop_back();
                     return got + "\n";
                   }});
  }
  for (Operation& op : ops) {
    if (!op.answer) op.answer = Answering(AllAccepted());
  }
  return ops;
}

namespace {

int g_polls = 0;
// A listing that runs away is stopped, so that the test fails instead of hanging.
bool RunawayEscape() { return ++g_polls > 1000; }

}  // namespace

void ExchangeTest::SetUp() { SetEscapeKeyPoll(RunawayEscape); }

void ExchangeTest::TearDown() {
  StartFreshSession();
  SetEscapeKeyPoll(nullptr);
}

std::string ExchangeTest::Run(const std::string& line) {
  g_polls = 0;
  ExecuteCommand(line);
  return Printed();
}

std::vector<Reply> ExchangeTest::Replies(const Operation& op, bool withBye) {
  std::vector<Reply> replies = {kGreeting};
  replies.insert(replies.end(), op.setupReplies.begin(), op.setupReplies.end());
  replies.insert(replies.end(), op.replies.begin(), op.replies.end());
  if (withBye && !op.quits) replies.push_back(kBye);
  return replies;
}

void ExchangeTest::RunWhole(const Operation& op, const std::string& context) {
  // A list read completely before is not fetched again.
  if (op.listsOnce) StartFreshSession();
  ScriptedServer server(Replies(op, true));
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
  for (const std::string& c : op.setupCommands) Run(c);
  EXPECT_EQ(Run(op.command), op.output(Joined(op.replies).size())) << context;
  if (!op.quits) {
    EXPECT_EQ(Run("quit"), "205 bye\n") << context;
  }
}

void ExchangeTest::ExpectDeadConnection(const Operation& op, const std::string& printed,
                                        const std::string& context) {
  // Not connected any more: both commands refuse and print the last status
  // text again (for a quit, its own).
  const std::string status = op.quits ? printed.substr(0, printed.size() - 1) : g_nntp.GetStatus();
  EXPECT_EQ(g_nntp.GetConnectionState(), CNNTP::ConnectionState::kNotConnected) << context;
  EXPECT_EQ(Run("group misc.test"), status + "\n") << context;
  EXPECT_EQ(g_nntp.GetCurrentGroup().GetName(), "") << context;
  EXPECT_EQ(Run("quit"), status + "\n") << context;
}

Script ExchangeTest::Reconnectable(Script first, const Operation& op) {
  Script again{{kGreeting}};
  again.answer = op.answer;
  first.later = {std::move(again)};
  return first;
}

std::string ExchangeTest::ReconnectedOutput(const Operation& op, std::size_t prefix) {
  const std::string whole = op.output(Joined(op.replies).size());
  if (!op.listing) return ReconnectedLines() + whole;
  const std::string before = op.output(prefix);
  return before + ReconnectedLines() + whole.substr(before.size());
}

std::string ExchangeTest::LostOutput(const Operation& op, std::size_t prefix) {
  if (op.listing) return op.output(prefix) + LostLines();
  return LostLines() + op.output(prefix);
}

void ExchangeTest::ExpectAfterLogon(bool connected, bool broken, bool comesBack,
                                    const std::string& context) {
  if (!connected) {
    EXPECT_EQ(Run("group misc.test"), "Logon Error!\n") << context;
  } else if (broken && comesBack) {
    EXPECT_EQ(Run("group misc.test"), ReconnectedLines() + "211 3 1 3 misc.test\n") << context;
    EXPECT_EQ(Run("quit"), "205 bye\n") << context;
  } else if (broken) {
    // The group's request met the broken connection: its status text is
    // the nothing that came.
    EXPECT_EQ(Run("group misc.test"), LostLines() + "\n") << context;
    EXPECT_EQ(Run("quit"), "\n") << context;
  } else {
    EXPECT_EQ(Run("group misc.test"), "211 3 1 3 misc.test\n") << context;
    EXPECT_EQ(Run("quit"), "205 bye\n") << context;
  }
}

void ExchangeTest::ExpectTheNextLogonWorks(const std::string& context) {
  StartFreshSession();
  ScriptedServer server({kGreeting, kGroupReply, kBye});
  EXPECT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
  ExpectAfterLogon(true, false, false, context);
}
