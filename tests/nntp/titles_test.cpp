// The title listings with their requests in flight: against a server that
// answers every request as a news server would (any number of them, in any
// grouping), near and 50 ms away through the benchmarks' delay relay. The
// lines printed and the requests on the wire must be those of the exchange
// one article at a time; a server that writes a long reply before it reads
// on must not hang the reader; a break must leave the connection ready for
// the next command, and come back soon even from a slow server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/delay_relay.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/console_capture.h"
#include "tests/support/news_articles.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/scripted_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A group "g" of articles 1..last, some of them missing, served as a news
// server serves it: STAT selects, HEAD gives the selected article's header.
struct Group {
  int last = 0;
  std::set<int> missing;
  milliseconds headTime{0};  // how long each HEAD takes the server
  int slowFrom = 1;          // from this article on
  int bigHeader = 0;         // this article's header is several MiB long
  std::size_t bigHeaderBytes = 4u << 20;

  static std::string Subject(int n) { return "subject of " + std::to_string(n); }

  std::string Article(int n) const {
    return "220 " + std::to_string(n) + " <" + std::to_string(n) +
           "@x> article\r\nSubject: " + Subject(n) + "\r\n\r\nbody " + std::to_string(n) +
           "\r\n.\r\n";
  }

  // The header, made while it is sent: after |headTime|, a long one in
  // pieces, so that it is never held whole.
  Reply Head(int n) const {
    struct State {
      std::string head;
      std::size_t filler;
      std::size_t at = 0;
      milliseconds wait;
    };
    auto state = std::make_shared<State>();
    state->head = HeadReply(n, Subject(n));
    state->filler = n == bigHeader ? bigHeaderBytes : 0;
    state->wait = n >= slowFrom ? headTime : milliseconds(0);
    return Reply(ReplyGenerator([state](char* buf, std::size_t capacity) -> std::size_t {
      if (state->wait.count() > 0) {
        std::this_thread::sleep_for(state->wait);
        state->wait = milliseconds(0);
      }
      // The status line, the filler lines, then the rest of the header.
      const std::size_t statusEnd = state->head.find('\n') + 1;
      const std::string line = "X-Filler: " + std::string(68, 'f') + "\r\n";
      const std::size_t total = state->head.size() + state->filler;
      std::size_t n = 0;
      while (n < capacity && state->at < total) {
        const std::size_t at = state->at;
        char byte;
        if (at < statusEnd) {
          byte = state->head[at];
        } else if (at < statusEnd + state->filler) {
          byte = line[(at - statusEnd) % line.size()];
        } else {
          byte = state->head[at - state->filler];
        }
        buf[n++] = byte;
        ++state->at;
      }
      return n;
    }));
  }

  // The answers of one connection (each test has one at a time).
  std::function<Reply(const std::string&)> Answers() const {
    auto current = std::make_shared<int>(0);
    const Group group = *this;
    return [group, current](const std::string& request) -> Reply {
      if (request == "GROUP g")
        return "211 " + std::to_string(group.last) + " 1 " + std::to_string(group.last) + " g\r\n";
      if (request == "QUIT") return "205 bye.\r\n";
      if (request == "HEAD") {
        if (*current == 0) return "420 no current article\r\n";
        return group.Head(*current);
      }
      const bool stat = request.compare(0, 5, "STAT ") == 0;
      const bool article = request.compare(0, 8, "ARTICLE ") == 0;
      if (stat || article) {
        const int n = std::atoi(request.c_str() + (stat ? 5 : 8));
        if (n < 1 || n > group.last || group.missing.count(n) != 0)
          return "423 no such article\r\n";
        if (article) return group.Article(n);
        *current = n;
        return StatReply(n);
      }
      return "500 what?\r\n";
    };
  }

  // What titles (or searchtitle |keyword|) prints for from..to, and what
  // it asks for.
  std::string Listing(int from, int to, const std::string& keyword = "") const {
    std::string out;
    for (int n = from; n <= to; ++n) {
      const std::string subject = " " + Subject(n);
      if (missing.count(n) == 0 && subject.find(keyword) != std::string::npos) {
        out += std::to_string(n) + " " + subject + "\n";
      }
    }
    return out;
  }
  // The STAT requests in |requests|.
  static int Stats(const std::string& requests) {
    int n = 0;
    for (std::size_t p = 0; (p = requests.find("STAT ", p)) != std::string::npos; ++p) ++n;
    return n;
  }
  static std::string Requests(int from, int to) {
    std::string out;
    for (int n = from; n <= to; ++n) out += "STAT " + std::to_string(n) + "\r\nHEAD\r\n";
    return out;
  }
};

Script Answering(const Group& group) {
  Script script;
  script.answer = group.Answers();
  return script;
}

class TitlePipeline : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { ExecuteCommand("quit"); }

  // The round trip to the server, in milliseconds: 0 or 50.
  int RoundTrip() const { return GetParam(); }

  // Connects to a server that plays |script|, through a relay when the
  // round trip is not 0, and selects the group.
  void Connect(Script script) {
    script.replies = {"200 ready\r\n"};
    m_server = std::make_unique<ScriptedServer>(std::move(script));
    unsigned short port = m_server->Port();
    if (RoundTrip() > 0) {
      m_relay = std::make_unique<DelayRelay>(DelayRelay::Address{0x7f000001, 0},
                                             DelayRelay::Address{0x7f000001, port},
                                             std::chrono::microseconds(RoundTrip() * 1000 / 2));
      port = m_relay->Port();
    }
    ASSERT_TRUE(g_nntp.Logon("127.0.0.1", port));
    ExecuteCommand("group g");
  }

  // Everything the server received, once the client has quit.
  std::string Received() {
    ExecuteCommand("quit");
    return m_server->Received();
  }

  ScriptedEscape m_escape;
  ConsoleCapture m_console;
  std::unique_ptr<ScriptedServer> m_server;
  std::unique_ptr<DelayRelay> m_relay;
};

TEST_P(TitlePipeline, ListingPrintsAndAsksAsOneArticleAtATime) {
  Group group;
  group.last = 1500;
  for (int n = 3; n <= group.last; n += 7) group.missing.insert(n);
  group.missing.insert(1);  // the first HEAD has no article selected before it
  Connect(Answering(group));
  ExecuteCommand("titles");
  ExecuteCommand("searchtitle of 14");
  const std::string received = Received();
  EXPECT_EQ(m_console.Text(), "211 1500 1 1500 g\n" + group.Listing(1, group.last) +
                                  group.Listing(1, group.last, "of 14") + "205 bye\n")
      << "round trip " << RoundTrip();
  EXPECT_EQ(received, "GROUP g\r\n" + Group::Requests(1, group.last) +
                          Group::Requests(1, group.last) + "QUIT\r\n");
}

// The most that this machine's TCP lets a receive buffer grow to.
std::size_t LargestReceiveBuffer() {
  std::size_t least = 0, initial = 0, most = 6u << 20;
  if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/tcp_rmem", "r")) {
    if (std::fscanf(f, "%zu %zu %zu", &least, &initial, &most) != 3) most = 6u << 20;
    std::fclose(f);
  }
  return most;
}

TEST_P(TitlePipeline, ServerThatReadsNoMoreUntilItsLongReplyIsTakenInDoesNotHangTheReader) {
  // The relay takes in every byte at once, so only a direct connection can
  // fill the buffers.
  if (RoundTrip() != 0) GTEST_SKIP();
  // The server cannot send the long header whole, nor read on, until the
  // reader reads: it is longer than the reader's receive buffer can grow to.
  // The reader's send buffer is small, so that requests sent ahead wait in
  // the reader while it reads on. Were it to wait for them instead, both
  // would wait until the server gives up after 10 s, which fails the test.
  // (How many requests are then ahead depends on the window at that moment;
  // titles_wrapped_test.cpp holds a send back at a chosen point.) The
  // server's receive buffer is one that Linux fills without dropping
  // segments, so that no kernel's retransmission timer paces the test.
  const struct {
    const char* server;
    bool readsOnceAllIsTaken;  // else it reads only between replies
  } cases[] = {
      {"reads only between replies", false},
      {"reads only once the reader has taken in every byte sent", true},
  };
  for (const auto& c : cases) {
    Group group;
    group.last = 20000;
    group.bigHeader = 15000;
    group.bigHeaderBytes = LargestReceiveBuffer() + (16u << 20);
    Script script = Answering(group);
    script.readsWhileSending = false;
    script.readsOnceAllIsTaken = c.readsOnceAllIsTaken;
    script.sendBuffer = 4096;
    script.receiveBuffer = kSmallestReceiveBuffer;
    m_console.New();  // the quit of the case before
    Connect(script);
    ASSERT_TRUE(ShrinkClientSendBuffer(m_server->Port(), 4096));
    const int polls = m_escape.Polls();
    ExecuteCommand("titles");
    EXPECT_EQ(Received(), "GROUP g\r\n" + Group::Requests(1, group.last) + "QUIT\r\n") << c.server;
    EXPECT_EQ(m_console.New(), "211 20000 1 20000 g\n" + group.Listing(1, group.last) + "205 bye\n")
        << c.server;
    // Esc is looked for once an article, however long the wait.
    EXPECT_EQ(m_escape.Polls() - polls, group.last) << c.server;
  }
}

TEST_P(TitlePipeline, AfterABreakTheNextCommandsReadTheirOwnReplies) {
  // Among the requests in flight at the break: none refused, or a refused
  // STAT whose HEAD answers with the article selected before it.
  for (const std::set<int>& missing : {std::set<int>{}, std::set<int>{301, 303}}) {
    Group group;
    group.last = 5000;
    group.missing = missing;
    Connect(Answering(group));
    m_console.New();  // the quit of the case before
    const std::string context = std::to_string(missing.size()) + " refused in flight";
    m_escape.PressAt(300);
    ExecuteCommand("titles");
    EXPECT_EQ(m_console.New(), group.Listing(1, 300) + "break\n") << context;
    ExecuteCommand("article 7");
    EXPECT_EQ(m_console.New(), "Subject: subject of 7\r\n\r\nbody 7\r\n.\r\n\n") << context;
    ExecuteCommand("titles 4990");
    EXPECT_EQ(m_console.New(), group.Listing(4990, 5000)) << context;
    // The requests sent before the break went on past it; none was lost.
    const std::string received = Received();
    const std::string article = "ARTICLE 7\r\n";
    const std::size_t at = received.find(article);
    ASSERT_NE(at, std::string::npos) << context;
    const std::string listed = received.substr(0, at);
    const int asked = Group::Stats(listed);
    EXPECT_GE(asked, missing.empty() ? 300 : 303) << context;
    EXPECT_EQ(listed, "GROUP g\r\n" + Group::Requests(1, asked)) << context;
    EXPECT_EQ(received.substr(at), article + Group::Requests(4990, 5000) + "QUIT\r\n") << context;
  }
}

TEST_P(TitlePipeline, ABreakFromASlowServerWaitsForTwoRepliesAtMost) {
  // While each HEAD takes the server 20 ms or more, the window is two
  // articles: after Esc at article k the reader waits for the replies of
  // k + 1 and k + 2 at most, that is one round trip and two replies. Also
  // after a fast start, once the requests of the fast part are answered.
  const struct {
    const char* server;
    int fastArticles;  // before the server turns slow
    milliseconds headTime;
    int escapeAt;
    bool near;  // only near: far away the fast start asks for every article
  } cases[] = {
      {"slow from the start", 0, milliseconds(100), 10, false},
      {"fast for 5 articles, then slow", 5, milliseconds(60), 40, true},
  };
  for (const auto& c : cases) {
    if (c.near && RoundTrip() != 0) continue;
    Group group;
    group.last = c.escapeAt + 40;
    group.headTime = c.headTime;
    group.slowFrom = c.fastArticles + 1;
    Connect(Answering(group));
    m_console.New();  // the quit of the case before
    m_escape.PressAt(c.escapeAt);
    ExecuteCommand("titles");
    EXPECT_EQ(m_console.New(), group.Listing(1, c.escapeAt) + "break\n") << c.server;
    ExecuteCommand("title 2");
    EXPECT_EQ(m_console.New(), " subject of 2\n") << c.server;
    const std::string received = Received();
    const std::size_t title = received.rfind("STAT 2\r\n");
    ASSERT_NE(title, std::string::npos);
    const int asked = Group::Stats(received.substr(0, title));
    EXPECT_LE(asked, c.escapeAt + 2) << c.server << ", " << RoundTrip() << " ms away";
  }
}

INSTANTIATE_TEST_SUITE_P(NearAndFar, TitlePipeline, ::testing::Values(0, 50));

}  // namespace

namespace {

TEST(TitlesWithoutAConnection, VisitEveryNumberUnfetchedUntilTheVisitorStops) {
  CNNTP nntp;
  std::vector<int> visited;
  nntp.Titles(5, 9, [&visited](int n, bool fetched) {
    EXPECT_FALSE(fetched) << n;
    visited.push_back(n);
    return true;
  });
  EXPECT_EQ(visited, (std::vector<int>{5, 6, 7, 8, 9}));
  visited.clear();
  nntp.Titles(5, 9, [&visited](int n, bool) {
    visited.push_back(n);
    return n < 7;
  });
  EXPECT_EQ(visited, (std::vector<int>{5, 6, 7}));
}

}  // namespace
