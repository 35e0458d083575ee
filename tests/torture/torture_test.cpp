// The client against a server that fails at every byte of its replies. For
// each server operation, and for every byte offset of a realistic reply, the
// server either closes the connection at that offset or stops sending there
// for a moment. A close must end the operation as the client promises (a cut
// list is no list, a cut article keeps its whole lines, a cut header gives no
// subject, a cut status line is the bytes that came); a pause must change
// nothing at all. After a close, the next commands must still run: on the
// dead connection, then after quit on a new one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/escape_key.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/session.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_server.h"

namespace {

// The script of one connection: |replies|, with |fault| after |offset| bytes
// of the replies from index |faultFrom| on.
Script Faulty(std::vector<Reply> replies, std::size_t faultFrom, std::size_t offset, Fault fault) {
  std::size_t before = 0;
  for (std::size_t i = 0; i < faultFrom; ++i) before += replies[i].bytes.size();
  return Script{std::move(replies), fault, before + offset};
}

// ---- A realistic exchange ----

const std::string kGreeting =
    "200 news.example.org InterNetNews NNRP server INN 2.6.4 ready (posting ok)\r\n";
const std::string kBye = "205 bye.\r\n";
const std::string kGroupReply = "211 3 1 3 misc.test\r\n";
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

// A line as a reader ends it when the connection closes: the bytes before
// the first LF (all of them without one), less one trailing CR.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ListOutput(const std::string& statusLine, const std::vector<std::string>& entries) {
  std::string out = statusLine + "\r\n\n";
  for (const std::string& e : entries) out += e + "\n";
  return out + std::to_string(entries.size()) + "groups\n";
}

// The titles of articles 1..3 whose exchange ends within |prefix| bytes of
// the STAT and HEAD replies, as titles (with no keyword) or searchtitle shows them.
std::string TitlesOutput(std::size_t prefix, const std::string& keyword) {
  std::string out;
  std::size_t end = 0;
  for (int n = 1; n <= 3; ++n) {
    end += Stat(n).size() + Head(n).size();
    if (end > prefix) break;
    std::string subject = std::string(" ") + kSubjects[n - 1];
    if (subject.find(keyword) != std::string::npos) out += std::to_string(n) + " " + subject + "\n";
  }
  return out;
}

// One server operation driven through the interpreter.
struct Operation {
  const char* name;
  std::vector<std::string> setupReplies;  // answered before the fault region
  std::vector<std::string> setupCommands;
  std::vector<std::string> replies;  // the fault region
  std::string command;
  bool quits;
  bool listsOnce;  // fetches only while no list was read completely
  // The console output of the command when the server closes after |prefix|
  // bytes of |replies|; prefix == total size is the whole exchange.
  std::function<std::string(std::size_t prefix)> output;
};

std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

std::vector<std::string> TitleReplies() {
  std::vector<std::string> replies;
  for (int n = 1; n <= 3; ++n) {
    replies.push_back(Stat(n));
    replies.push_back(Head(n));
  }
  return replies;
}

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
  ops.push_back({"titles",
                 {kGroupReply},
                 {"group misc.test"},
                 TitleReplies(),
                 "titles",
                 false,
                 false,
                 [=](std::size_t k) { return TitlesOutput(k, ""); }});
  ops.push_back({"searchtitle",
                 {kGroupReply},
                 {"group misc.test"},
                 TitleReplies(),
                 "searchtitle meet",
                 false,
                 false,
                 [=](std::size_t k) { return TitlesOutput(k, "meet"); }});
  ops.push_back({"article",
                 {kGroupReply},
                 {"group misc.test"},
                 {kArticle},
                 "article 1",
                 false,
                 false,
                 [=](std::size_t k) {
                   std::string got = kArticle.substr(0, k);
                   std::size_t lf = got.find('\n');
                   // A refused status line is the status text; an accepted
                   // one, cut before its LF, is followed by no line at all.
                   if (lf == std::string::npos)
                     return (got.empty() || got[0] != '2' ? got : "") + "\n";
                   // A cut article keeps the lines that arrived whole.
                   std::string text;
                   std::vector<std::string> lines = WholeLines(got.substr(lf + 1));
                   for (const std::string& line : lines) text += line + "\r\n";
                   return text + "\n";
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
  return ops;
}

int g_polls = 0;
// A listing that runs away is stopped, so that the test fails instead of hanging.
bool RunawayEscape() { return ++g_polls > 1000; }

class Torture : public ::testing::Test {
 protected:
  void SetUp() override { SetEscapeKeyPoll(RunawayEscape); }
  void TearDown() override {
    StartFreshSession();
    SetEscapeKeyPoll(nullptr);
  }

  // Runs one command line; returns what it printed.
  std::string Run(const std::string& line) {
    g_polls = 0;
    ExecuteCommand(line);
    return m_console.New();
  }

  // The whole exchange of |op| on a new connection, as a well-behaved server
  // answers it.
  void RunWhole(const Operation& op, const std::string& context) {
    // A list read completely before the close is not fetched again.
    if (op.listsOnce) StartFreshSession();
    std::vector<Reply> replies = {kGreeting};
    replies.insert(replies.end(), op.setupReplies.begin(), op.setupReplies.end());
    replies.insert(replies.end(), op.replies.begin(), op.replies.end());
    if (!op.quits) replies.push_back(kBye);
    ScriptedServer server(std::move(replies));
    ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
    for (const std::string& c : op.setupCommands) Run(c);
    EXPECT_EQ(Run(op.command), op.output(Joined(op.replies).size())) << context;
    if (!op.quits) {
      EXPECT_EQ(Run("quit"), "205 bye\n") << context;
    }
  }

  void Torment(const Operation& op, Fault fault) {
    const std::size_t total = Joined(op.replies).size();
    for (std::size_t k = 0; k <= total; ++k) {
      const std::string context = std::string(op.name) +
                                  (fault == Fault::kClose ? ", closed" : ", paused") + " after " +
                                  std::to_string(k) + " of " + std::to_string(total) + " bytes";
      StartFreshSession();
      std::vector<Reply> replies = {kGreeting};
      replies.insert(replies.end(), op.setupReplies.begin(), op.setupReplies.end());
      const std::size_t faultFrom = replies.size();
      replies.insert(replies.end(), op.replies.begin(), op.replies.end());
      if (fault == Fault::kPause && !op.quits) replies.push_back(kBye);
      {
        ScriptedServer server(Faulty(std::move(replies), faultFrom, k, fault));
        ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
        for (const std::string& c : op.setupCommands) Run(c);
        if (fault == Fault::kPause) {
          EXPECT_EQ(Run(op.command), op.output(total)) << context;
          if (!op.quits) {
            EXPECT_EQ(Run("quit"), "205 bye\n") << context;
          }
          continue;
        }
        const std::string printed = Run(op.command);
        EXPECT_EQ(printed, op.output(k)) << context;
        if (op.quits) {
          // Not connected any more: both commands refuse and print the
          // quit's status text again.
          const std::string status = printed.substr(0, printed.size() - 1);
          EXPECT_EQ(Run("group misc.test"), status + "\n") << context;
          EXPECT_EQ(Run("quit"), status + "\n") << context;
        } else {
          // The dead connection goes unnoticed: requests still go out, and
          // nothing comes back.
          EXPECT_EQ(Run("group misc.test"), "\n") << context;
          EXPECT_EQ(g_nntp.GetCurrentGroup().GetName(), "misc.test") << context;
          EXPECT_EQ(Run("quit"), "\n") << context;
        }
      }
      RunWhole(op, context);
      if (::testing::Test::HasFailure()) return;  // one offset's story is enough
    }
  }

  ConsoleCapture m_console;
};

TEST_F(Torture, EveryOperationClosedAtEveryOffset) {
  for (const Operation& op : Operations()) Torment(op, Fault::kClose);
}

TEST_F(Torture, EveryOperationPausedAtEveryOffset) {
  for (const Operation& op : Operations()) Torment(op, Fault::kPause);
}

TEST_F(Torture, LogonClosedOrPausedAtEveryOffset) {
  for (Fault fault : {Fault::kClose, Fault::kPause}) {
    for (std::size_t k = 0; k <= kGreeting.size(); ++k) {
      const std::string context = std::string(fault == Fault::kClose ? "closed" : "paused") +
                                  " after " + std::to_string(k) + " bytes of the greeting";
      StartFreshSession();
      {
        ScriptedServer server(Faulty({kGreeting, kGroupReply, kBye}, 0, k, fault));
        const bool whole = fault == Fault::kPause || k == kGreeting.size();
        const std::string greeting = FirstLine(whole ? kGreeting : kGreeting.substr(0, k));
        // Any greeting that begins with 2 connects, however little of it came.
        const bool connects = !greeting.empty();
        EXPECT_EQ(g_nntp.Logon("127.0.0.1", server.Port()), connects) << context;
        EXPECT_EQ(g_nntp.GetStatus(), connects ? greeting : "Logon Error!") << context;
        if (!connects) {
          EXPECT_EQ(Run("group misc.test"), "Logon Error!\n") << context;
        } else if (fault == Fault::kPause) {
          EXPECT_EQ(Run("group misc.test"), "211 3 1 3 misc.test\n") << context;
          EXPECT_EQ(Run("quit"), "205 bye\n") << context;
        } else {
          EXPECT_EQ(Run("group misc.test"), "\n") << context;
          EXPECT_EQ(Run("quit"), "\n") << context;
        }
      }
      // And the next logon works.
      ScriptedServer server({kGreeting, kGroupReply, kBye});
      EXPECT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
      EXPECT_EQ(Run("group misc.test"), "211 3 1 3 misc.test\n") << context;
      EXPECT_EQ(Run("quit"), "205 bye\n") << context;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
