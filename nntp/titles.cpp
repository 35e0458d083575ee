// STAT and HEAD for a range of articles, with the requests of the next
// articles sent while the replies of the earlier ones are still on their way.
// The replies are read strictly in order, by the same receiver as Title's, so
// every subject and status text is the one Title would give. Only when each
// request is sent changes: a HEAD goes out before its STAT's reply is known,
// so after a refused STAT its reply (the header of the article selected
// before, or a refusal) is read and dropped.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>

#include "nntp.h"
#include "server_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kHead = "HEAD\r\n";

// The request bytes in flight (sent, their replies not yet read whole) stay
// within this bound. While the reader reads a reply it sends nothing, and a
// server may stop reading requests until the reply it is writing has been
// read; the requests in flight must then all fit in what the two ends take
// in without anyone reading: the client's send buffer and the server's
// receive buffer. The smallest default of either is 8 KiB (Winsock's send
// buffer of old; Linux starts with 16 KiB to send and 128 KiB to receive),
// so together they hold at least twice this bound and a send never waits for
// the server to read. At 18 to 24 bytes per article it still lets 340 to 450
// articles be in flight, which covers a round trip of 50 ms to a server that
// answers an article in 0.1 ms.
constexpr std::size_t kMaxRequestBytesInFlight = 8 * 1024;

// How many articles may be in flight. It grows while replies come back at
// once: as fast as that of a request that waited for nothing, and right
// after the one before; then to as many articles as the round trip holds at
// the pace of that reply. It shrinks while more than kQueuedArticles
// requests wait at the server. A server that answers at once gets a window
// that covers the round trip after its second reply; one that takes its
// time over each article keeps the two it starts with, so that a break
// waits for little more than one round trip and two replies.
class TitleWindow {
 public:
  std::size_t Articles() const { return m_articles; }

  // One article's replies have been read, |now|; its requests were sent at
  // |sent|.
  void Completed(Clock::time_point sent, Clock::time_point now) {
    const std::int64_t trip = (now - sent).count();
    const std::int64_t gap = m_anyCompleted ? (now - m_lastCompleted).count() : INT64_MAX;
    m_anyCompleted = true;
    m_lastCompleted = now;
    m_fastest = std::min(m_fastest, trip);
    // Time spent behind the requests sent before it, at the server or in
    // the reader's own buffers.
    const std::int64_t queued = trip - m_fastest;
    const std::int64_t prompt = m_fastest / 8 + kJitter;
    if (queued <= prompt && gap <= prompt) {
      // The articles the round trip holds at the pace of the last reply.
      const std::int64_t covering = m_fastest / std::max<std::int64_t>(gap, 1);
      m_articles = std::min(std::max(m_articles + kGrowth, static_cast<std::size_t>(covering)),
                            kMaxArticles);
    } else if (m_articles > 1 &&
               static_cast<std::int64_t>(m_articles) * queued > kQueuedArticles * trip) {
      // The window times the share of the round trip spent queued is the
      // number of requests waiting ahead.
      --m_articles;
    }
  }

 private:
  // Each reply that came back at once lets at least seven more requests go.
  static constexpr std::size_t kGrowth = 7;
  static constexpr std::size_t kMaxArticles = 1024;
  static constexpr std::int64_t kQueuedArticles = 2;
  // Delays below this are the scheduler's, not the server's.
  static constexpr std::int64_t kJitter =
      std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(1)).count();

  std::size_t m_articles = 2;
  std::int64_t m_fastest = INT64_MAX;
  bool m_anyCompleted = false;
  Clock::time_point m_lastCompleted;
};

struct InFlight {
  std::size_t bytes;
  Clock::time_point sent;
};

}  // namespace

void CNNTP::Titles(std::int64_t from, std::int64_t last, const TitleVisitor& visit) {
  if (!m_connected) {
    for (std::int64_t n = from; n <= last; ++n) {
      if (!visit(static_cast<int>(n), false)) return;
    }
    return;
  }
  TitleWindow window;
  std::deque<InFlight> inFlight;
  std::size_t bytesInFlight = 0;
  std::int64_t next = from;  // the next article to ask for
  std::string stat;
  for (std::int64_t n = from; n <= last; ++n) {
    while (next <= last && inFlight.size() < window.Articles()) {
      stat = "STAT " + std::to_string(static_cast<int>(next)) + "\r\n";
      const std::size_t bytes = stat.size() + kHead.size();
      if (!inFlight.empty() && bytesInFlight + bytes > kMaxRequestBytesInFlight) break;
      SendCommand(stat);
      SendCommand(kHead);
      inFlight.push_back({bytes, Clock::now()});
      bytesInFlight += bytes;
      ++next;
    }
    const bool fetched = ReadTitleReplies();
    window.Completed(inFlight.front().sent, Clock::now());
    bytesInFlight -= inFlight.front().bytes;
    inFlight.pop_front();
    if (!visit(static_cast<int>(n), fetched)) break;
  }
  // After a break: the replies of the articles asked for beyond it.
  std::string statusLine;
  for (; !inFlight.empty(); inFlight.pop_front()) {
    ReadStatusLine(statusLine);
    DropReply();
  }
}

bool CNNTP::ReadTitleReplies() {
  if (ReadArticleStatus()) return ReadSubject();
  DropReply();
  return false;
}

void CNNTP::DropReply() {
  std::string statusLine;
  if (ReadStatusLine(statusLine)) m_connection->ReadBlock([](std::string_view) {});
}
