// How many articles of a title listing may be in flight: their requests
// sent, their replies not yet read whole.
//
// It grows while replies come back at once: as fast as that of a request
// that waited for nothing, and right after the one before. Each such reply
// lets kGrowth more articles go, and lets the window jump to as many
// articles as the round trip holds at the pace of that reply, at most
// kMaxJump. From a server 10 ms away or more, a reply that was there before
// the reader asked for it came faster than the reader's own pace (which
// under Wine is a few tenths of a millisecond a receive): the jump is then
// the whole kMaxJump. It shrinks while more than
// kQueuedArticles requests wait at the server: to the most articles that the round trip can have
// held when the request was sent, so that it never falls below what the link needs. A server that
// answers at once gets a window that covers the round trip after its second reply; one that takes
// its time over each article keeps the two it starts with, so that a break waits for little more
// than one round trip and two replies.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class TitleWindow {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kInitialArticles = 2;
  static constexpr std::size_t kGrowth = 7;
  static constexpr std::size_t kMaxJump = 1024;
  // Only the memory of the requests in flight is bounded: they go out as
  // the socket takes them (ServerConnection::SendAhead), so no number of
  // them can hold up the reader. 16384 articles cover a round trip of
  // 500 ms to a server that answers one in 30 us.
  static constexpr std::size_t kMaxArticles = 16384;
  static constexpr std::int64_t kQueuedArticles = 2;

  std::size_t Articles() const { return m_articles; }
  // How many more articles to ask for now, with |inFlight| in flight: none
  // until a sixteenth of a wide window is free, so that the server reads a
  // batch of requests in one piece rather than one at a time; a narrow
  // window is topped up at once.
  std::size_t Due(std::size_t inFlight) const {
    if (inFlight >= m_articles) return 0;
    const std::size_t free = m_articles - inFlight;
    return free >= m_articles / 16 || inFlight == 0 ? free : 0;
  }

  // One article's replies have been read, |now|. Its requests were sent at
  // |sent|, when |inFlight| articles (itself included) were in flight;
  // |waited| when the reader had to wait for them.
  void Completed(Clock::time_point sent, std::size_t inFlight, Clock::time_point now, bool waited);

 private:
  std::size_t m_articles = kInitialArticles;
  std::int64_t m_fastest = INT64_MAX;
  bool m_anyCompleted = false;
  Clock::time_point m_lastCompleted;
  // The last pause between replies, and when it ended.
  std::int64_t m_pause = 0;
  Clock::time_point m_pauseEnd{};
};
