// The title window at the wire: how many articles' requests are in flight,
// measured at the client's own send and recv, wrapped at link time
// (-Wl,--wrap). recv hands over one byte a call, so that the bytes received
// are the bytes read, and every send records how many articles have been
// asked for whose replies have not all been read. Near, and through the
// benchmarks' delay relay. send can also be made to take nothing while a
// long reply comes, and poll tells whether the reader then waits for its
// sends alone; send can take each batch in part, and recv hold the second
// article's replies back for a moment. Every wait of the listing is checked:
// for replies alone while requests wait to go out, or for a reply that was
// never asked for, would each wait for ever.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/delay_relay.h"
#include "nntp/title_window.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/console_capture.h"
#include "tests/support/deadline.h"
#include "tests/support/news_articles.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/scripted_server.h"

namespace {

using std::chrono::milliseconds;

// Articles from 100000 on: every request and reply of an article has the
// same length.
constexpr int kFirst = 100000;
const std::string kGreeting = "200 ready\r\n";
constexpr std::size_t kRequestBytes = sizeof "STAT 100000\r\nHEAD\r\n" - 1;

std::string Subject(int n) { return "s" + std::to_string(n); }
const std::size_t kReplyBytes =
    StatReply(kFirst).size() + HeadReply(kFirst, Subject(kFirst)).size();

std::thread::id g_client;
bool g_listing = false;
std::size_t g_before = 0;    // the bytes of the greeting and the GROUP reply
std::size_t g_sent = 0;      // request bytes of the listing sent
std::size_t g_received = 0;  // bytes received by the client since its logon
std::size_t g_mostInFlight = 0;
std::size_t g_mostInFlightByReply3 = 0;  // while at most 3 replies had been read
std::size_t g_mostInFlightByReply2 = 0;
std::size_t g_largestSendByReply2 = 0;  // in requests

// While set, the second article's replies are held back from the first
// receive that asks for them until a hundredth of the time since the
// listing's first send has passed: the reader waits for them, and they come
// at most a hundredth of the round trip after the first article's.
bool g_spaceSecondReply = false;
std::chrono::steady_clock::time_point g_firstSend{};
std::chrono::steady_clock::time_point g_secondAskedFor{};

// Sends take nothing from the first one made once the replies of
// g_holdAfter articles have been received until kHoldBytes more have come.
constexpr std::size_t kHoldBytes = 256 * 1024;
int g_holdAfter = -1;
std::size_t g_holdStart = 0;
bool g_holding = false;
bool g_waitedOnSendsAlone = false;

// While set, each send of the listing that has more than one byte to send
// takes the first half of it, and the next one nothing: the socket took a
// batch only in part, and must be waited for.
bool g_splitSends = false;
bool g_splitNext = false;
int g_splits = 0;

// Whether the client has bytes left to send: a send took less than it was
// given, or nothing; a send of the listing takes all that is left.
bool g_sendDue = false;
// Checks of every wait of the client during the listing (poll below).
bool g_checkAnswered = false;  // every reply is kReplyBytes long
bool g_waitedForInputAloneWithSendsDue = false;
bool g_waitedForAReplyNotAskedFor = false;

// Sets |noted| and reports |what| at once, the first time in a listing: what
// the client does next may not end well.
void NoteOnce(bool& noted, const char* what) {
  if (noted) return;
  noted = true;
  ADD_FAILURE() << what;
  std::fflush(stdout);
}

// Whether the client's sends are held now.
bool SendsHeld() {
  if (g_holdAfter >= 0 && !g_holding && g_holdStart == 0 &&
      g_received >= g_before + static_cast<std::size_t>(g_holdAfter) * kReplyBytes) {
    g_holding = true;
    g_holdStart = g_received;
  }
  if (g_holding && g_received >= g_holdStart + kHoldBytes) g_holding = false;
  return g_holding;
}

}  // namespace

extern "C" {

ssize_t __real_send(int fd, const void* buf, size_t len, int flags);
ssize_t __real_recv(int fd, void* buf, size_t len, int flags);
int __real_poll(pollfd* fds, nfds_t count, int timeout);

ssize_t __wrap_send(int fd, const void* buf, size_t len, int flags) {
  const bool listing = std::this_thread::get_id() == g_client && g_listing;
  if (listing && (SendsHeld() || g_splitNext)) {
    g_splitNext = false;
    g_sendDue = true;
    errno = EAGAIN;
    return -1;
  }
  size_t take = len;
  if (listing && g_splitSends && len > 1) {
    take = len / 2;
    g_splitNext = true;
    ++g_splits;
  }
  ssize_t n = __real_send(fd, buf, take, flags);
  if (listing) g_sendDue = n < 0 || static_cast<size_t>(n) < len;
  if (listing && n > 0) {
    g_sent += static_cast<std::size_t>(n);
    const std::size_t read = (g_received > g_before ? g_received - g_before : 0) / kReplyBytes;
    const std::size_t inFlight = g_sent / kRequestBytes - read;
    g_mostInFlight = std::max(g_mostInFlight, inFlight);
    if (read <= 3) g_mostInFlightByReply3 = std::max(g_mostInFlightByReply3, inFlight);
    if (read <= 2) {
      g_mostInFlightByReply2 = std::max(g_mostInFlightByReply2, inFlight);
      g_largestSendByReply2 =
          std::max(g_largestSendByReply2, static_cast<std::size_t>(n) / kRequestBytes);
    }
    if (g_firstSend == std::chrono::steady_clock::time_point{}) {
      g_firstSend = std::chrono::steady_clock::now();
    }
  }
  return n;
}

ssize_t __wrap_recv(int fd, void* buf, size_t len, int flags) {
  if (std::this_thread::get_id() != g_client) return __real_recv(fd, buf, len, flags);
  if (g_listing && g_spaceSecondReply && g_received == g_before + kReplyBytes) {
    const auto now = std::chrono::steady_clock::now();
    if (g_secondAskedFor == std::chrono::steady_clock::time_point{}) g_secondAskedFor = now;
    if (now < g_secondAskedFor + (g_secondAskedFor - g_firstSend) / 100) {
      errno = EAGAIN;
      return -1;
    }
  }
  ssize_t n = __real_recv(fd, buf, len > 1 ? 1 : len, flags);
  if (n > 0) g_received += static_cast<std::size_t>(n);
  return n;
}

// A wait for the socket to take more, and for nothing else, while sends are
// held would last for ever: it is noted, and the sends are let go.
// A wait for input alone while requests wait to go out would last for ever
// against a server that answers only once it has them: it is noted, and
// made a wait for both. A wait for input alone when every request sent has
// been answered whole waits for a reply that was never asked for: it is
// noted, and fails, which ends the listing at once.
int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  const bool client = std::this_thread::get_id() == g_client && count == 1;
  if (client && g_holding && (fds[0].events & POLLOUT) != 0 && (fds[0].events & POLLIN) == 0) {
    g_waitedOnSendsAlone = true;
    g_holding = false;
  }
  if (client && g_listing && (fds[0].events & POLLIN) != 0 && (fds[0].events & POLLOUT) == 0) {
    if (g_sendDue) {
      NoteOnce(g_waitedForInputAloneWithSendsDue,
               "the reader waited for replies alone while requests were still to go out");
      fds[0].events |= POLLOUT;
    } else if (g_checkAnswered && g_received >= g_before + g_sent / kRequestBytes * kReplyBytes) {
      NoteOnce(g_waitedForAReplyNotAskedFor,
               "the reader waited for the reply to a request it never sent");
      errno = EINVAL;
      return -1;
    }
  }
  return __real_poll(fds, count, timeout);
}

}  // extern "C"

namespace {

// The HEAD reply of article |n|, after |wait|, with |filler| bytes of
// filler lines after its status line.
Reply Head(int n, milliseconds wait, std::size_t filler = 0) {
  auto text = std::make_shared<std::string>(HeadReply(n, Subject(n)));
  if (filler > 0) {
    const std::string line = "X-Filler: " + std::string(68, 'f') + "\r\n";
    std::string lines;
    while (lines.size() < filler) lines += line;
    text->insert(text->find('\n') + 1, lines);
  }
  auto waited = std::make_shared<bool>(wait.count() == 0);
  return Reply(ReplyGenerator([text, waited, wait](char* buf, std::size_t capacity) {
    if (!*waited) {
      std::this_thread::sleep_for(wait);
      *waited = true;
    }
    const std::size_t n = std::min(capacity, text->size());
    std::copy(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(n), buf);
    text->erase(0, n);
    return n;
  }));
}

struct Case {
  const char* name;
  int roundTrip;  // ms; 0: no relay
  milliseconds headTime;
  int articles;
  int longHeader = -1;  // the index of the article whose header is long
};

constexpr std::size_t kLongHeaderBytes = 1u << 20;

// Lists |c.articles| articles and leaves the counts in the globals.
void List(const Case& c) {
  g_client = std::this_thread::get_id();
  g_sent = g_received = g_mostInFlight = g_mostInFlightByReply3 = g_mostInFlightByReply2 = 0;
  g_largestSendByReply2 = 0;
  g_firstSend = g_secondAskedFor = std::chrono::steady_clock::time_point{};
  g_sendDue = g_splitNext = false;
  g_splits = 0;
  g_waitedForInputAloneWithSendsDue = g_waitedForAReplyNotAskedFor = false;
  g_checkAnswered = c.longHeader < 0;
  const int last = kFirst + c.articles - 1;
  const std::string groupReply = "211 " + std::to_string(c.articles) + " " +
                                 std::to_string(kFirst) + " " + std::to_string(last) + " g\r\n";
  g_before = kGreeting.size() + groupReply.size();
  Script script;
  script.replies = {kGreeting, groupReply};
  auto selected = std::make_shared<int>(0);
  const milliseconds headTime = c.headTime;
  const int longHeader = kFirst + c.longHeader;
  script.answer = [selected, headTime, longHeader](const std::string& request) -> Reply {
    if (request.compare(0, 5, "STAT ") == 0) {
      *selected = std::atoi(request.c_str() + 5);
      return StatReply(*selected);
    }
    if (request == "HEAD") {
      return Head(*selected, headTime, *selected == longHeader ? kLongHeaderBytes : 0);
    }
    return "205 bye.\r\n";
  };
  ScriptedServer server(script);
  std::unique_ptr<DelayRelay> relay;
  unsigned short port = server.Port();
  if (c.roundTrip > 0) {
    relay = std::make_unique<DelayRelay>(DelayRelay::Address{0x7f000001, 0},
                                         DelayRelay::Address{0x7f000001, port},
                                         milliseconds(c.roundTrip / 2));
    port = relay->Port();
  }
  ScriptedEscape escape;
  ConsoleCapture console;
  const Deadline deadline(std::chrono::seconds(100), std::string("titles, ") + c.name);
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", port)) << c.name;
  ExecuteCommand("group g");
  g_listing = true;
  ExecuteCommand("titles");
  g_listing = false;
  ExecuteCommand("quit");
  EXPECT_FALSE(g_waitedForAReplyNotAskedFor || g_waitedForInputAloneWithSendsDue) << c.name;
  EXPECT_EQ(g_sent, static_cast<std::size_t>(c.articles) * kRequestBytes) << c.name;
  std::string listing;
  for (int n = kFirst; n <= last; ++n) listing += std::to_string(n) + "  " + Subject(n) + "\n";
  EXPECT_EQ(console.Text(),
            groupReply.substr(0, groupReply.size() - 2) + "\n" + listing + "205 bye\n")
      << c.name;
}

TEST(TitleWindowAtTheWire, WhileRepliesCome100MsApartTwoArticlesAtMostAreInFlight) {
  for (const Case& c : {Case{"100 ms a HEAD, near", 0, milliseconds(100), 10},
                        Case{"100 ms a HEAD, 50 ms away", 50, milliseconds(100), 8}}) {
    List(c);
    EXPECT_LE(g_mostInFlight, 2u) << c.name;
    EXPECT_GE(g_mostInFlight, 2u) << c.name << ": the window starts with two";
  }
}

TEST(TitleWindowAtTheWire, APromptServer50MsAwayIsCoveredWithinThreeReplies) {
  // The second reply comes right after the first, at the pace at which the
  // reader reads one byte a call (a reply in about 0.2 ms): the round trip
  // holds a few hundred articles at that pace, and the window takes them
  // at once, not seven at a time.
  // That pace is the machine's: where other work starves the reader, the
  // gap between the first two replies grows many times over and the window
  // rightly opens less at first. One of three listings has to show it.
  const Case c{"prompt, 50 ms away", 50, milliseconds(0), 3000};
  std::size_t most = 0;
  for (int attempt = 0; attempt < 3 && most < 100; ++attempt) {
    List(c);
    most = std::max(most, g_mostInFlightByReply3);
  }
  EXPECT_GE(most, 100u) << c.name;
}

TEST(TitleWindowAtTheWire, ASendThatCannotGoOnNeverKeepsTheReaderFromReadingReplies) {
  // A server slow enough to keep the window at two articles: the reader
  // asks for the next article before reading each one's replies. Its send
  // before the long header's replies takes nothing until a quarter of that
  // header has been read, as when both ends' buffers are full of requests
  // and the server reads on only once its reply has gone out. The reader
  // must read that reply meanwhile; had it waited for its send to go out
  // first, it would have filled its buffer and then waited on the send
  // alone.
  const Case c{"a send held during a long header", 0, milliseconds(20), 20, 9};
  g_holdAfter = c.longHeader;
  g_holdStart = 0;
  g_waitedOnSendsAlone = false;
  List(c);
  g_holdAfter = -1;
  EXPECT_NE(g_holdStart, 0u) << "the sends were never held";
  EXPECT_FALSE(g_waitedOnSendsAlone);
}

TEST(TitleWindowAtTheWire, EveryArticleUpToTheLastIsAskedFor) {
  // Ranges of one, two and three articles, where the first top-up asks
  // for all of them or all but the last, and a longer one.
  for (int articles : {1, 2, 3, 40}) {
    const std::string name = std::to_string(articles) + " articles";
    List(Case{name.c_str(), 0, milliseconds(0), articles});
  }
}

TEST(TitleWindowAtTheWire, ABatchTakenInPartGoesOnAsSoonAsTheSocketTakesMore) {
  // Each batch of requests goes only half into the socket, and then nothing
  // more until the reader waits for the socket to take more. A reader that
  // waits for replies alone then would wait for ever on a server that
  // answers only once the batch is whole (noted by poll above).
  g_splitSends = true;
  List(Case{"batches taken in part", 0, milliseconds(0), 300});
  g_splitSends = false;
  EXPECT_GT(g_splits, 1) << "no batch was taken in part";
}

TEST(TitleWindowAtTheWire, ASecondReplyWaitedForFromAFarServerOpensItToItsPaceOnly) {
  // 50 ms away, the second article's replies a hundredth of the round trip
  // after the first's, and the reader waits for them: the round trip holds
  // about 100 articles at that pace, and the window opens to that many, not
  // to the whole jump of 1,024 that a reply already there would allow.
  // (How near the window comes to 100 is the machine's; only the bound is
  // sure.)
  g_spaceSecondReply = true;
  List(Case{"the second reply a hundredth of the round trip later", 50, milliseconds(0), 1100});
  g_spaceSecondReply = false;
  EXPECT_NE(g_secondAskedFor, std::chrono::steady_clock::time_point{}) << "never held";
  EXPECT_GE(g_mostInFlightByReply2, 2u);
  EXPECT_LT(g_mostInFlightByReply2, TitleWindow::kMaxJump / 2)
      << "in flight after the second reply";
  // What the window let go then went out in one send: all but the third
  // article, asked for after the first reply.
  EXPECT_EQ(g_largestSendByReply2 + 1, g_mostInFlightByReply2);
}

}  // namespace
