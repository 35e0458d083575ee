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
#include "title_window.h"

namespace {

using Clock = TitleWindow::Clock;

const std::string kHead = "HEAD\r\n";

}  // namespace

void CNNTP::Titles(std::int64_t from, std::int64_t last, const TitleVisitor& visit) {
  if (!m_connected) {
    for (std::int64_t n = from; n <= last; ++n) {
      if (!visit(static_cast<int>(n), false)) return;
    }
    return;
  }
  TitleWindow window;
  // The articles in flight, oldest first: when their requests were sent,
  // and how many were in flight then.
  struct Sent {
    Clock::time_point at;
    std::size_t inFlight;
  };
  std::deque<Sent> inFlight;
  std::int64_t next = from;  // the next article to ask for
  std::string requests;
  for (std::int64_t n = from; n <= last; ++n) {
    std::size_t due = window.Due(inFlight.size());
    if (due > 0) {
      requests.clear();
      const Clock::time_point now = Clock::now();
      for (; next <= last && due > 0; ++next, --due) {
        requests += "STAT " + std::to_string(static_cast<int>(next)) + "\r\n" + kHead;
        inFlight.push_back({now, inFlight.size() + 1});
      }
      if (!requests.empty()) m_connection->SendAhead(requests);
    }
    const std::size_t waits = m_connection->InputWaits();
    const bool fetched = ReadTitleReplies();
    window.Completed(inFlight.front().at, inFlight.front().inFlight, Clock::now(),
                     m_connection->InputWaits() != waits);
    inFlight.pop_front();
    // A lost connection ends the listing at once, with this article not
    // told of: it is the one to go on from.
    if (!fetched && GetConnectionState() != ConnectionState::kConnected) break;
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
