#include "server_connection.h"

#include <algorithm>

#include "../platform/bounded_wait.h"
#include "../platform/deflate_transport.h"
#include "../platform/secret.h"
#include "../platform/socket_wait.h"
#include "../platform/tcp_transport.h"

namespace {

class PlainTcpFactory final : public TransportFactory {
 public:
  std::unique_ptr<platform::Transport> Make(SOCKET connected, const std::string&,
                                            std::string&) const override {
    return platform::MakeTcpTransport(connected);
  }
};

// A line buffer grown past this by one long line is given back afterwards.
constexpr std::size_t kKeptLongLineCapacity = 1 << 20;

bool StartsWith(std::string_view line, std::string_view code) {
  return line.compare(0, code.size(), code) == 0;
}

}  // namespace

const TransportFactory& PlainTcp() {
  static const PlainTcpFactory factory;
  return factory;
}

ServerConnection::~ServerConnection() { Close(); }

bool ServerConnection::Open(const std::vector<platform::ServerAddress>& addresses,
                            const std::string& host, const TransportFactory& wrap,
                            std::string& failure, platform::ServerAddress& reached) {
  Close();
  failure.clear();
  SOCKET s = INVALID_SOCKET;
  std::size_t index = 0;
  switch (platform::ConnectTo(addresses, s, index)) {
    case platform::ConnectOutcome::kConnected:
      break;
    case platform::ConnectOutcome::kTimedOut:
      m_state = State::kTimedOut;
      return false;
    case platform::ConnectOutcome::kStopped:
      m_state = State::kStopped;
      return false;
    case platform::ConnectOutcome::kFailed:
      return false;
  }
  reached = addresses[index];
  std::unique_ptr<platform::Transport> transport = wrap.Make(s, host, failure);
  if (transport == nullptr) return false;
  Open(std::move(transport));
  return true;
}

void ServerConnection::Open(std::unique_ptr<platform::Transport> transport) {
  Close();
  if (m_buffer == nullptr) m_buffer = std::make_unique<char[]>(kReceiveBufferSize);
  m_transport = std::move(transport);
  m_state = State::kOpen;
}

void ServerConnection::Close() {
  if (m_transport != nullptr) {
    m_transport->Close();
    m_transport.reset();
  }
  m_begin = m_end = 0;
  m_longLine.clear();
  m_ended = false;
  m_outgoing.clear();
  m_sent = 0;
  m_deflate = nullptr;
  m_state = State::kNone;
  m_farewell.clear();
}

void ServerConnection::Lose(State why) {
  if (m_state == State::kOpen) m_state = why;
  m_ended = true;
  m_outgoing.clear();
  m_sent = 0;
}

void ServerConnection::NoteStatusLine(std::string_view line) {
  if (m_state != State::kOpen) return;
  if (StartsWith(line, "400")) {
    // The server ends the session (RFC 3977, 3.2.1); what it sends after
    // is not read.
    m_farewell.assign(line.data(), line.size());
    Lose(State::kGone);
    return;
  }
  // 503 also refuses a single request on a connection that stays open: only
  // a close right after it makes it the end of the session. Bytes already
  // received say that the server went on; none are received here then.
  if (!StartsWith(line, "503") || m_begin != m_end || m_ended) return;
  m_begin = m_end = 0;
  const auto deadline = std::chrono::steady_clock::now() + kCloseAfterReply;
  for (;;) {
    const platform::IoResult got = m_transport->Receive(m_buffer.get(), kReceiveBufferSize);
    if (got.status == platform::IoStatus::kDone && got.bytes > 0) {
      m_end = got.bytes;
      return;
    }
    if (got.status != platform::IoStatus::kWouldBlock) {
      m_farewell.assign(line.data(), line.size());
      Lose(State::kGone);
      return;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const bool read = m_transport->Wants() == platform::Readiness::kReadable;
    platform::SocketReady ready;
    if (!platform::WaitForSocket(m_transport->Socket(), read, !read, ready,
                                 static_cast<int>(left.count())))
      return;
  }
}

bool ServerConnection::StartDeflate() {
  if (!IsOpen() || m_deflate != nullptr) return false;
  // Bytes after the reply that turned it on are compressed already.
  const std::string_view received(m_buffer.get() + m_begin, m_end - m_begin);
  std::unique_ptr<platform::DeflateTransport> deflate =
      platform::DeflateTransport::Make(std::move(m_transport), received);
  if (deflate == nullptr) {
    m_transport.reset();
    Close();
    return false;
  }
  m_begin = m_end = 0;
  m_deflate = deflate.get();
  m_transport = std::move(deflate);
  return true;
}

bool ServerConnection::DeflateBroken() const { return m_deflate != nullptr && m_deflate->Broken(); }

bool ServerConnection::DeflateCorrupt() const {
  return m_deflate != nullptr && m_deflate->Corrupt();
}

bool ServerConnection::Wait(bool input) {
  bool read = false;
  bool write = false;
  auto wait = [&read, &write](platform::Readiness wants) {
    (wants == platform::Readiness::kReadable ? read : write) = true;
  };
  if (input) wait(m_receiveWants);
  if (m_sent < m_outgoing.size() || m_transport->HasPendingOutput()) wait(m_sendWants);
  if (input) ++m_inputWaits;
  switch (platform::WaitWithinLimits(m_transport->Socket(), read, write)) {
    case platform::WaitOutcome::kReady:
      return true;
    case platform::WaitOutcome::kTimedOut:
      Lose(State::kTimedOut);
      return false;
    case platform::WaitOutcome::kStopped:
      Lose(State::kStopped);
      return false;
    case platform::WaitOutcome::kFailed:
      break;
  }
  Lose(State::kGone);
  return false;
}

bool ServerConnection::SendWaiting() {
  while (m_sent < m_outgoing.size()) {
    const platform::IoResult sent =
        m_transport->Send(m_outgoing.data() + m_sent, m_outgoing.size() - m_sent);
    if (sent.status == platform::IoStatus::kDone && sent.bytes > 0) {
      m_sent += std::min(sent.bytes, m_outgoing.size() - m_sent);
    } else if (sent.status == platform::IoStatus::kWouldBlock) {
      m_sendWants = m_transport->Wants();
      // What has gone out is dropped once it is most of the string.
      if (m_sent > kReceiveBufferSize && m_sent > m_outgoing.size() / 2) {
        m_outgoing.erase(0, m_sent);
        m_sent = 0;
      }
      return true;
    } else {
      Lose(State::kGone);
      return false;
    }
  }
  m_outgoing.clear();
  m_sent = 0;
  return true;
}

void ServerConnection::SendAhead(std::string_view request) {
  if (!IsOpen()) return;
  m_outgoing.append(request.data(), request.size());
  SendWaiting();
}

bool ServerConnection::Send(std::string_view request) {
  if (!IsOpen()) return false;
  m_outgoing.append(request.data(), request.size());
  return Flush();
}

bool ServerConnection::SendSecret(std::string_view request) {
  m_outgoing.reserve(m_outgoing.size() + request.size());
  const bool sent = Send(request);
  // Send returns with nothing left to go out: the whole room held only
  // what has gone.
  m_outgoing.resize(m_outgoing.capacity());
  WipeSecret(m_outgoing);
  return sent;
}

bool ServerConnection::Flush() {
  for (;;) {
    if (!SendWaiting()) return false;
    if (m_sent == m_outgoing.size()) return true;
    // The server takes no more for now. What it sends meanwhile is taken
    // in at the free end of the buffer, where no line handed out lies.
    const bool room = !m_ended && m_end < kReceiveBufferSize;
    if (room) {
      const platform::IoResult got =
          m_transport->Receive(m_buffer.get() + m_end, kReceiveBufferSize - m_end);
      if (got.status == platform::IoStatus::kDone && got.bytes > 0) {
        m_end += got.bytes;
        continue;
      }
      if (got.status == platform::IoStatus::kWouldBlock) {
        m_receiveWants = m_transport->Wants();
      } else {
        // The server may have read the requests before it closed: the
        // sending goes on, and fails if the stream is broken.
        m_ended = true;
        if (m_state == State::kOpen) m_state = State::kGone;
      }
    }
    if (!Wait(room && !m_ended)) return false;
  }
}

bool ServerConnection::Fill() {
  while (!m_ended) {
    // Requests sent ahead go out while their replies are awaited.
    SendWaiting();
    const platform::IoResult got =
        m_transport->Receive(m_buffer.get() + m_end, kReceiveBufferSize - m_end);
    if (got.status == platform::IoStatus::kDone && got.bytes > 0) {
      m_end += got.bytes;
      return true;
    }
    if (got.status == platform::IoStatus::kWouldBlock) {
      m_receiveWants = m_transport->Wants();
      if (Wait(true)) continue;
    }
    Lose(State::kGone);
  }
  return false;
}

void ServerConnection::MakeRoom() {
  if (m_begin == m_end) {
    m_begin = m_end = 0;
  } else if (m_end == kReceiveBufferSize) {
    char* base = m_buffer.get();
    if (m_begin > 0) {
      // The start of the line moves to the front, so that it stays one run.
      std::memmove(base, base + m_begin, m_end - m_begin);
      m_end -= m_begin;
    } else {
      // The line fills the whole buffer: it is gathered in a string of its own.
      m_longLine.append(base, m_end);
      m_end = 0;
    }
    m_begin = 0;
  }
}

std::string_view ServerConnection::TakeLine(const char* end) {
  const char* begin = m_buffer.get() + m_begin;
  std::string_view line;
  if (m_longLine.empty()) {
    line = std::string_view(begin, static_cast<std::size_t>(end - begin));
  } else {
    m_longLine.append(begin, end);
    line = m_longLine;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void ServerConnection::ForgetLongLine() {
  if (m_longLine.capacity() > kKeptLongLineCapacity) {
    std::string().swap(m_longLine);
  } else {
    m_longLine.clear();
  }
}

bool ServerConnection::ReadLine(char stop, std::string_view& line) {
  ForgetLongLine();
  if (!IsOpen()) {
    line = std::string_view();
    return false;
  }
  // Each byte is looked at once: the search goes on from where the last one
  // stopped.
  std::size_t searched = m_begin;
  for (;;) {
    const char* base = m_buffer.get();
    if (searched < m_end) {
      const void* found = std::memchr(base + searched, stop, m_end - searched);
      if (found != nullptr) {
        const char* at = static_cast<const char*>(found);
        line = TakeLine(at);
        m_begin = static_cast<std::size_t>(at - base) + 1;
        return true;
      }
    }
    MakeRoom();
    searched = m_end;
    if (!Fill()) {
      line = TakeLine(m_buffer.get() + m_end);
      m_begin = m_end;
      return false;
    }
  }
}

namespace {

// Whether the line made of the bytes of |text| from |start| on and the
// |moreSize| bytes at |more| is the closing line once one trailing CR is
// trimmed.
bool IsClosingLineAt(const std::string& text, std::size_t start, const char* more,
                     std::size_t moreSize) {
  const std::size_t carried = text.size() - start;
  const std::size_t size = carried + moreSize;
  if (size == 0 || size > 2) return false;
  char line[2];
  for (std::size_t i = 0; i < size; ++i)
    line[i] = i < carried ? text[start + i] : more[i - carried];
  const std::size_t trimmed = line[size - 1] == '\r' ? size - 1 : size;
  return IsClosingLine(std::string_view(line, trimmed));
}

}  // namespace

bool ServerConnection::ReadBlockInto(ReplyBlock& block) {
  ForgetLongLine();
  block.Clear();
  if (!IsOpen()) return false;
  block.Receive();
  const std::string& text = block.Bytes();
  // The line being read began in an earlier receive when |carried|: its
  // first bytes are then already in the text, from |lineStart| on.
  bool carried = false;
  std::size_t lineStart = 0;
  for (;;) {
    const char* const base = m_buffer.get();
    const char* const end = base + m_end;
    const char* run = base + m_begin;  // not yet copied
    const char* line = run;            // where the current line's bytes here begin
    for (const char* lf; (lf = static_cast<const char*>(std::memchr(
                              line, '\n', static_cast<std::size_t>(end - line)))) != nullptr;
         line = lf + 1) {
      const bool dot = IsClosingLineAt(text, carried ? lineStart : text.size(), line,
                                       static_cast<std::size_t>(lf - line));
      // Where the closing line starts is where the content ends.
      const std::size_t start =
          carried ? lineStart : text.size() + static_cast<std::size_t>(line - run);
      const bool cr =
          lf > line ? lf[-1] == '\r' : carried && text.size() > lineStart && text.back() == '\r';
      carried = false;
      if (dot) block.Close(start);
      if (!cr) {
        // A bare LF: the run so far, then CR LF in its place.
        block.Append(run, static_cast<std::size_t>(lf - run), true);
        run = lf + 1;
      }
      if (dot) {
        block.Append(run, static_cast<std::size_t>(lf + 1 - run));
        // What follows the block stays for the next read.
        m_begin = static_cast<std::size_t>(lf + 1 - base);
        return true;
      }
    }
    block.Append(run, static_cast<std::size_t>(end - run));
    if (line != end && !carried) {
      carried = true;
      lineStart = text.size() - static_cast<std::size_t>(end - line);
    }
    m_begin = m_end = 0;
    if (!Fill()) {
      // A line cut off by the end of the stream is not kept.
      if (carried) block.Cut(lineStart);
      return false;
    }
  }
}
