// The title window against a model of a news server: requests reach the
// server half a round trip after they are sent, the server answers them one
// after the other, each in the time its article takes, and each reply
// reaches the reader half a round trip later. The reader is instant. So the
// window's behaviour is measured on a clock of its own, exactly, and each
// pin fails when the rule it stands for breaks.
#include "nntp/title_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = TitleWindow::Clock;
using Duration = Clock::duration;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Server {
  Duration roundTrip;
  // How long the server takes over article |n| (1: the first).
  std::function<Duration(int n)> service;
};

Server Steady(Duration roundTrip, Duration service) {
  return {roundTrip, [service](int) { return service; }};
}

// What one listing of articles 1..articles did, broken at |escapeAt| (0:
// never).
struct Listing {
  std::vector<std::size_t> window;    // [k]: the window after reply k + 1
  std::vector<std::size_t> inFlight;  // [k]: in flight after reply k + 1 and its top-up
  std::size_t mostInFlight = 0;
  Duration end{};    // when the last reply was read
  Duration drain{};  // from the break to the last reply in flight
};

Listing List(const Server& server, int articles, int escapeAt = 0) {
  TitleWindow window;
  struct Request {
    int number;
    Duration sent;
    std::size_t inFlight;
    Duration replied;  // when the reply reaches the reader
  };
  std::deque<Request> inFlight;
  Duration serverFree{};
  Duration now{};
  int next = 1;
  Listing listing;
  auto topUp = [&] {
    for (std::size_t due = window.Due(inFlight.size()); due > 0 && next <= articles; --due) {
      const Duration arrives = now + server.roundTrip / 2;
      const Duration done = std::max(arrives, serverFree) + server.service(next);
      serverFree = done;
      inFlight.push_back({next++, now, inFlight.size() + 1, done + server.roundTrip / 2});
    }
    listing.mostInFlight = std::max(listing.mostInFlight, inFlight.size());
  };
  topUp();
  for (int n = 1; n <= articles; ++n) {
    const Request r = inFlight.front();
    inFlight.pop_front();
    const bool waited = r.replied > now;
    now = std::max(now, r.replied);
    window.Completed(Clock::time_point(r.sent), r.inFlight, Clock::time_point(now), waited);
    if (n == escapeAt) {
      const Duration broken = now;
      for (const Request& left : inFlight) now = std::max(now, left.replied);
      listing.drain = now - broken;
      break;
    }
    topUp();
    listing.window.push_back(window.Articles());
    listing.inFlight.push_back(inFlight.size());
  }
  listing.end = now;
  return listing;
}

double Ms(Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(TitleWindow, DoesNotGrowWhileRepliesCome100MsApart) {
  // Near and 50 ms away: never more than the two articles it starts with.
  for (Duration roundTrip : {Duration(0), Duration(milliseconds(50))}) {
    const Listing listing = List(Steady(roundTrip, milliseconds(100)), 40);
    EXPECT_LE(listing.mostInFlight, 2u) << Ms(roundTrip) << " ms away";
  }
}

TEST(TitleWindow, ABreakWaitsForOneRoundTripAndTwoReplies) {
  const struct {
    const char* server;
    Server model;
    int escapeAt;
  } cases[] = {
      {"slow from the start, near", Steady(Duration(0), milliseconds(100)), 10},
      {"slow from the start, 50 ms away", Steady(milliseconds(50), milliseconds(100)), 10},
      // A fast start makes the window wide; when the server turns slow,
      // the window is small again once the requests of the fast start have
      // been answered.
      {"fast, then slow after 50 articles, 50 ms away",
       {milliseconds(50),
        [](int n) -> Duration {
          if (n <= 50) return microseconds(50);
          return milliseconds(20);
        }},
       1500},
  };
  for (const auto& c : cases) {
    const Listing listing = List(c.model, 2000, c.escapeAt);
    const Duration slowest = c.model.service(c.escapeAt);
    EXPECT_LE(listing.drain, c.model.roundTrip + 2 * slowest + microseconds(1))
        << c.server << ": the break took " << Ms(listing.drain) << " ms";
  }
}

TEST(TitleWindow, APromptServerFarAwayIsCoveredWithinAFewReplies) {
  // 50 ms away, 50 us an article: the round trip holds 1000 articles.
  for (Duration roundTrip : {Duration(milliseconds(50)), Duration(milliseconds(150))}) {
    const Server server = Steady(roundTrip, microseconds(50));
    const std::size_t holds =
        std::min<std::size_t>(roundTrip / microseconds(50), TitleWindow::kMaxJump);
    const Listing listing = List(server, 300);
    ASSERT_GE(listing.window.size(), 3u);
    EXPECT_GE(listing.window[1], std::min<std::size_t>(holds, 300 - 2))
        << Ms(roundTrip) << " ms: after the second reply";
    // All of it in two round trips: the first two articles, then the rest
    // at the server's pace.
    EXPECT_LE(listing.end, 2 * roundTrip + 300 * microseconds(50) + milliseconds(1))
        << Ms(roundTrip) << " ms: " << Ms(listing.end) << " ms for 300 articles";
  }
}

TEST(TitleWindow, OneSlowReplyAmongPromptOnesCostsOnlyItsOwnDelay) {
  // 50 ms away, 50 us an article, but one article takes 30 ms: the listing
  // takes those 30 ms longer, and not a round trip more, so the window
  // stayed as wide as the link needs.
  const Duration slow = milliseconds(30);
  for (int slowOne : {3, 600, 5000}) {
    const Listing steady = List(Steady(milliseconds(50), microseconds(50)), 20000);
    const Server server{milliseconds(50), [slowOne, slow](int n) -> Duration {
                          return n == slowOne ? slow : Duration(microseconds(50));
                        }};
    const Listing listing = List(server, 20000);
    EXPECT_LE(listing.end, steady.end + slow + milliseconds(5))
        << "article " << slowOne << " slow: " << Ms(listing.end) << " ms against " << Ms(steady.end)
        << " ms";
  }
}

TEST(TitleWindow, AFarFastServerFillsItToItsLimitExactly) {
  // 500 ms away, 1 us an article: the round trip would hold 500,000.
  const Listing listing = List(Steady(milliseconds(500), microseconds(1)), 40000);
  EXPECT_EQ(listing.mostInFlight, TitleWindow::kMaxArticles);
  EXPECT_EQ(*std::max_element(listing.window.begin(), listing.window.end()),
            TitleWindow::kMaxArticles);
}

TEST(TitleWindow, AWideWindowIsToppedUpInBatches) {
  // While requests remain, the articles in flight never fall more than a
  // sixteenth of the window below it.
  const Listing listing = List(Steady(milliseconds(50), microseconds(50)), 20000);
  for (std::size_t k = 0; k + 1 < listing.window.size() && listing.inFlight[k] + k + 1 < 20000;
       ++k) {
    const std::size_t w = listing.window[k];
    ASSERT_GE(listing.inFlight[k] + std::max<std::size_t>(w / 16, 1), w) << "after reply " << k + 1;
  }
}

TEST(TitleWindow, TheSecondReplyOpensItToWhatTheRoundTripHoldsAtItsPace) {
  // The first reply one round trip after the requests went out, the second
  // |gap| after it. A reply the reader waited for tells the server's pace:
  // the window opens to the round trip over the gap (50 ms / 0.5 ms: 100).
  // One that was there before the reader asked, from a server 10 ms away or
  // more, tells nothing of it, and the window takes the whole jump.
  using std::chrono::nanoseconds;
  const struct {
    Duration roundTrip;
    Duration gap;
    bool waited;
    std::size_t window;
  } cases[] = {
      {milliseconds(50), microseconds(500), true, 100},
      {milliseconds(50), microseconds(500), false, TitleWindow::kMaxJump},
      {milliseconds(50), microseconds(50), true, 1000},
      {milliseconds(50), nanoseconds(48829), true, 1023},
      {milliseconds(50), nanoseconds(48828), true, TitleWindow::kMaxJump},
      {milliseconds(50), microseconds(40), true, TitleWindow::kMaxJump},
      {milliseconds(5), microseconds(500), false, 10},
      {milliseconds(5), microseconds(500), true, 10},
      // A gap longer than an eighth of the round trip and 1 ms is a pause:
      // the window stays as it was.
      {milliseconds(5), microseconds(1625), true,
       TitleWindow::kInitialArticles + TitleWindow::kGrowth},
      {milliseconds(5), microseconds(1625) + nanoseconds(1), true, TitleWindow::kInitialArticles},
      {milliseconds(10), microseconds(500), false, 20},
      {milliseconds(10) + nanoseconds(1), microseconds(500), false, TitleWindow::kMaxJump},
  };
  for (const auto& c : cases) {
    TitleWindow window;
    const Clock::time_point sent{};
    window.Completed(sent, 1, sent + c.roundTrip, true);
    EXPECT_EQ(window.Articles(), TitleWindow::kInitialArticles) << "after the first reply";
    window.Completed(sent, 2, sent + c.roundTrip + c.gap, c.waited);
    EXPECT_EQ(window.Articles(), c.window)
        << Ms(c.roundTrip) << " ms away, " << Ms(c.gap) << " ms later, waited " << c.waited;
  }
}

TEST(TitleWindow, AWideWindowAsksForNothingUntilASixteenthIsFree) {
  // Three prompt replies from 50 ms away: the whole jump, then kGrowth more.
  TitleWindow window;
  const Clock::time_point sent{};
  window.Completed(sent, 1, sent + milliseconds(50), true);
  window.Completed(sent, 2, sent + milliseconds(50) + microseconds(10), false);
  window.Completed(sent, 3, sent + milliseconds(50) + microseconds(20), false);
  ASSERT_EQ(window.Articles(), 1031u);
  // 1031 / 16 is 64.
  const struct {
    std::size_t inFlight;
    std::size_t due;
  } cases[] = {{1032, 0}, {1031, 0}, {969, 0},  {968, 0},
               {967, 64}, {966, 65}, {1, 1030}, {0, 1031}};
  for (const auto& c : cases) {
    EXPECT_EQ(window.Due(c.inFlight), c.due) << c.inFlight << " in flight";
  }
}

}  // namespace
