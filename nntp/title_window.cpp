#include "title_window.h"

#include <algorithm>

namespace {

// Delays below this are the scheduler's, not the server's.
constexpr std::int64_t kJitter =
    std::chrono::duration_cast<TitleWindow::Clock::duration>(std::chrono::milliseconds(1)).count();

// A server whose round trip is this long or longer is far: a reply
// that did not keep the reader waiting tells that the round trip holds far
// more articles than the reader's own pace suggests.
constexpr std::int64_t kFar =
    std::chrono::duration_cast<TitleWindow::Clock::duration>(std::chrono::milliseconds(10)).count();

}  // namespace

void TitleWindow::Completed(Clock::time_point sent, std::size_t inFlight, Clock::time_point now,
                            bool waited) {
  const std::int64_t trip = std::max<std::int64_t>((now - sent).count(), 1);
  const std::int64_t gap = m_anyCompleted ? (now - m_lastCompleted).count() : INT64_MAX;
  m_lastCompleted = now;
  m_fastest = std::min(m_fastest, trip);
  const std::int64_t prompt = m_fastest / 8 + kJitter;
  // A reply that kept the others waiting (a slow article) held up every
  // request sent before it came: that wait is its own, not a sign of too
  // many requests in flight.
  if (m_anyCompleted && gap > prompt) {
    m_pause = gap;
    m_pauseEnd = now;
  }
  m_anyCompleted = true;
  // Time spent behind the requests sent before it, at the server or in the
  // reader's own buffers.
  std::int64_t queued = trip - m_fastest;
  if (sent < m_pauseEnd) queued -= std::min(queued, m_pause);
  const std::int64_t ahead = static_cast<std::int64_t>(inFlight);
  if (queued <= prompt && gap <= prompt) {
    // The articles the round trip holds at the pace of the last reply.
    const bool far = m_fastest > kFar;
    const std::int64_t covering =
        waited || !far
            ? std::min<std::int64_t>(m_fastest / std::max<std::int64_t>(gap, 1), kMaxJump)
            : static_cast<std::int64_t>(kMaxJump);
    m_articles =
        std::min(std::max(m_articles + kGrowth, static_cast<std::size_t>(covering)), kMaxArticles);
  } else if (ahead * queued > kQueuedArticles * trip) {
    // The articles in flight times the share of the round trip spent queued
    // is the number of requests that waited ahead. The round trip held at
    // most those in flight over the time they took at the server.
    const std::int64_t held = ahead * m_fastest / std::max<std::int64_t>(queued, 1);
    m_articles = std::min(m_articles, static_cast<std::size_t>(held + kQueuedArticles));
  }
}
