// The connection's line reader and sender over a transport without a
// network: lines at the receive buffer's boundaries and beyond it, lines cut
// by receives anywhere, the end or failure of the stream, waits, and partial
// sends.
#include "nntp/server_connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/bounded_wait.h"
#include "platform/tcp_transport.h"
#include "tests/support/loopback_pair.h"
#include "tests/support/deflate_stream.h"
#include "tests/support/same_bytes.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_transport.h"

namespace {

using platform::IoStatus;
constexpr std::size_t kBuffer = ServerConnection::kReceiveBufferSize;

// Bytes whose pattern does not repeat with the buffer size, and hold no LF,
// CR or period, so that a lost, repeated or moved byte shows.
std::string Pattern(std::size_t size, std::size_t seed = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i + seed) % 23);
  return bytes;
}

// A connection over a TestTransport that the test still reaches.
struct Connection {
  Connection() {
    auto owned = std::make_unique<TestTransport>();
    transport = owned.get();
    connection.Open(std::move(owned));
  }
  // The lines up to the end of the stream, and whether each was complete.
  // A reader that never reports the end gives "<no end>" after |most|
  // lines, so that the test fails at once instead of reading for ever.
  std::vector<std::string> Lines(char stop = '\n', std::size_t most = 10000) {
    std::vector<std::string> lines;
    std::string_view line;
    while (lines.size() < most) {
      const bool complete = connection.ReadLine(stop, line);
      lines.push_back(std::string(line) + (complete ? "" : "<end>"));
      if (!complete) return lines;
    }
    lines.push_back("<no end>");
    return lines;
  }

  ServerConnection connection;
  TestTransport* transport;
};

TEST(ServerConnection, LinesAroundTheBufferSizeAndBeyondComeWhole) {
  // Each line starts at the front of the buffer or a little after it, and
  // the next line follows at once.
  for (std::size_t offset : {std::size_t{0}, std::size_t{5}}) {
    for (std::size_t size :
         {kBuffer - 3, kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 3 * kBuffer + 7}) {
      Connection c;
      const std::string head = Pattern(offset == 0 ? 0 : offset - 2, 1);
      const std::string big = Pattern(size);
      const std::string before = offset == 0 ? "" : head + "\r\n";
      c.transport->Deliver(before + big + "\r\nnext\r\n");
      std::vector<std::string> expected;
      if (offset != 0) expected.push_back(head);
      expected.insert(expected.end(), {big, "next", "<end>"});
      EXPECT_EQ(c.Lines(), expected) << "a line of " << size << " bytes at " << offset;
      EXPECT_EQ(c.transport->largestReceive, kBuffer);
    }
  }
}

TEST(ServerConnection, LinesCutByTheReceivesAnywhere) {
  // Every split of the stream into two receives, and one byte a receive;
  // a CR before the cut and its LF after it is still one line end.
  const std::string stream = "200 ready\r\nbare\n\r\n\r\r\n..\r\n.\r\nrest";
  const std::vector<std::string> expected = {"200 ready", "bare", "", "\r", "..", ".", "rest<end>"};
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    Connection c;
    c.transport->Deliver(stream.substr(0, cut));
    c.transport->Deliver(stream.substr(cut));
    EXPECT_EQ(c.Lines(), expected) << "cut at " << cut;
  }
  Connection c;
  c.transport->Deliver(stream, 1);
  EXPECT_EQ(c.Lines(), expected) << "one byte a receive";
}

TEST(ServerConnection, ALineCutAcrossAFullBufferKeepsEveryByte) {
  // The buffer fills with the start of a line while lines before it were
  // read: the start moves to the front, and the rest joins it.
  for (std::size_t first : {std::size_t{1}, kBuffer / 2, kBuffer - 2}) {
    Connection c;
    const std::string a = Pattern(first - 1, 3);
    const std::string b = Pattern(kBuffer - 1, 7);
    c.transport->Deliver(a + "\n" + b.substr(0, kBuffer - first));
    c.transport->Deliver(b.substr(kBuffer - first) + "\r\n");
    EXPECT_EQ(c.Lines(), (std::vector<std::string>{a, b, "<end>"})) << first;
  }
}

TEST(ServerConnection, TheStopByteOfQuit) {
  Connection c;
  c.transport->Deliver("205 closing connection. more\r\n");
  std::string_view line;
  EXPECT_TRUE(c.connection.ReadLine('.', line));
  EXPECT_EQ(line, "205 closing connection");
  // What follows stays for a later read.
  EXPECT_TRUE(c.connection.ReadLine('\n', line));
  EXPECT_EQ(line, " more");
}

TEST(ServerConnection, AnEndedOrFailedStreamEndsTheLineAndEveryLaterRead) {
  for (IoStatus end : {IoStatus::kClosed, IoStatus::kFailed}) {
    Connection c;
    c.transport->Deliver("223 1\r\n221 part\r");
    c.transport->incoming.push_back({end, ""});
    c.transport->Deliver("never read\r\n");
    EXPECT_EQ(c.Lines(), (std::vector<std::string>{"223 1", "221 part<end>"}));
    const int receives = c.transport->receives;
    std::string_view line = "x";
    EXPECT_FALSE(c.connection.ReadLine('\n', line));
    EXPECT_EQ(line, "");
    EXPECT_EQ(c.transport->receives, receives) << "no receive after the end";
    EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kGone);
  }
}

TEST(ServerConnection, AFailedSendLosesTheConnection) {
  Connection c;
  c.transport->sendOutcomes = {IoStatus::kFailed};
  EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kOpen);
  EXPECT_FALSE(c.connection.Send("GROUP g\r\n"));
  EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kGone);
  c.connection.Close();
  EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kNone);
}

// 400 ends the session whatever follows it; 503 only when the server closes
// right after it, and a 503 followed by more bytes keeps them for the next
// read.
TEST(ServerConnection, A400OrA503AndACloseEndTheSession) {
  const struct {
    const char* what;
    std::vector<TestTransport::Step> after;  // what the transport meets after the line
    const char* line;
    bool gone;
    const char* next;  // the next line read, "<end>" for none
  } cases[] = {
      {"400, more bytes", {{IoStatus::kDone, "223 1\r\n"}}, "400 Idle timeout.", true, "<end>"},
      {"400, a close", {}, "400 bye", true, "<end>"},
      {"503 and a close", {}, "503 Timeout", true, "<end>"},
      {"503 and a failure", {{IoStatus::kFailed, ""}}, "503 Timeout", true, "<end>"},
      {"503 and more bytes", {{IoStatus::kDone, "215 x\r\n"}}, "503 no", false, "215 x"},
      {"503 then more after a wait",
       {{IoStatus::kWouldBlock, ""}, {IoStatus::kDone, "215 x\r\n"}},
       "503 no",
       false,
       "215 x"},
      {"502 and a close", {}, "502 no", false, "<end>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Connection c;
    c.transport->Deliver(std::string(k.line) + "\r\n");
    for (const auto& step : k.after) c.transport->incoming.push_back(step);
    std::string_view line;
    ASSERT_TRUE(c.connection.ReadLine('\n', line));
    const std::string status(line);
    c.connection.NoteStatusLine(status);
    EXPECT_EQ(c.connection.GetState() == ServerConnection::State::kGone, k.gone);
    EXPECT_EQ(c.connection.GetFarewell(), k.gone ? status : "");
    const bool complete = c.connection.ReadLine('\n', line);
    EXPECT_EQ(complete ? std::string(line) : "<end>", k.next);
  }
}

TEST(ServerConnection, AReceiveThatWouldBlockWaitsAndTriesAgain) {
  Connection c;
  c.transport->incoming.push_back({IoStatus::kWouldBlock, ""});
  c.transport->Deliver("200 re");
  c.transport->incoming.push_back({IoStatus::kWouldBlock, ""});
  c.transport->incoming.push_back({IoStatus::kWouldBlock, ""});
  c.transport->Deliver("ady\r\n");
  EXPECT_EQ(c.Lines(), (std::vector<std::string>{"200 ready", "<end>"}));
  EXPECT_EQ(c.transport->waits, 3);
}

// Thrown by a block's line visitor that has been handed more lines than the
// stream holds: the reader went on past the end.
struct PastTheEnd {};

TEST(ServerConnection, ReadBlockStopsAtTheDotLineOrTheEnd) {
  Connection c;
  c.transport->Deliver("a\r\n..\r\n.\r\nc\r\n..\r\n.\r\nnext\r\nb\r\n");
  std::vector<std::string> lines;
  auto keep = [&lines](std::string_view line) {
    lines.emplace_back(line);
    if (lines.size() > 10) throw PastTheEnd{};
  };
  // As received, and as content: the stuffed period taken off.
  EXPECT_TRUE(c.connection.ReadBlockAsReceived(keep));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", ".."}));
  lines.clear();
  EXPECT_TRUE(c.connection.ReadBlock(keep));
  EXPECT_EQ(lines, (std::vector<std::string>{"c", "."}));
  lines.clear();
  // After the end of the stream the block ends: no empty lines after "b".
  bool complete = true;
  try {
    complete = c.connection.ReadBlock(keep);
  } catch (const PastTheEnd&) {
    ADD_FAILURE() << "the block went on past the end of the stream with empty lines";
  }
  EXPECT_FALSE(complete);
  EXPECT_EQ(lines, (std::vector<std::string>{"next", "b"}));
}

// A block as the two readers give it: its content lines, whether it was
// whole, and what is read after it; ReadBlockInto gives its bytes too.
struct BlockText {
  bool complete;
  std::vector<std::string> lines;
  std::string after;
  std::string bytes;
  bool SameLines(const BlockText& other) const {
    return complete == other.complete && lines == other.lines && after == other.after;
  }
};

std::string Rest(Connection& c) {
  std::string rest;
  for (const std::string& line : c.Lines()) rest += line + "|";
  return rest;
}

BlockText LineByLine(const std::vector<std::string>& receives) {
  Connection c;
  for (const std::string& bytes : receives) c.transport->Deliver(bytes);
  BlockText got{false, {}, "", ""};
  try {
    got.complete = c.connection.ReadBlock([&got](std::string_view line) {
      if (got.lines.size() > 1000) throw PastTheEnd{};
      got.lines.emplace_back(line);
    });
  } catch (const PastTheEnd&) {
    got.lines.emplace_back("<past the end>");
  }
  got.after = Rest(c);
  return got;
}

BlockText InRuns(const std::vector<std::string>& receives) {
  Connection c;
  for (const std::string& bytes : receives) c.transport->Deliver(bytes);
  ReplyBlock block;
  BlockText got{false, {}, "", ""};
  got.complete = c.connection.ReadBlockInto(block);
  EXPECT_EQ(got.complete, block.Complete());
  EXPECT_TRUE(block.Received());
  for (std::size_t at = 0, next; at < block.ContentEnd(); at = next) {
    got.lines.emplace_back(block.LineAt(at, next));
    if (got.lines.size() > 1000) break;
  }
  got.bytes = block.Bytes();
  // The content ends at the closing line, or with the bytes.
  EXPECT_EQ(block.Bytes().substr(block.ContentEnd()),
            got.complete ? block.Bytes().substr(block.Bytes().size() - 3) : "");
  got.after = Rest(c);
  return got;
}

TEST(ServerConnection, ABlockReadInRunsIsTheBlockLineByLine) {
  // Every line end and every "." that is not the end, the "." line, and
  // what follows it; the stream cut into two receives at every byte, and
  // one byte a receive.
  const std::string block =
      "Subject: s\r\nbare\n\n\r\n\r\r\nin\rside\r\n..\r\n.x\r\n.\r\r\n\r.\r\n.\r\nnext\r\nb";
  const std::string bytes =
      "Subject: s\r\nbare\r\n\r\n\r\n\r\r\nin\rside\r\n..\r\n.x\r\n.\r\r\n\r.\r\n.\r\n";
  const std::vector<std::string> lines = {"Subject: s", "bare", "",  "",   "\r",
                                          "in\rside",   ".",    "x", "\r", "\r."};
  for (std::size_t cut = 0; cut <= block.size(); ++cut) {
    const std::vector<std::string> receives = {block.substr(0, cut), block.substr(cut)};
    const BlockText got = InRuns(receives);
    EXPECT_TRUE(got.SameLines(LineByLine(receives))) << "cut at " << cut;
    EXPECT_EQ(got.bytes, bytes) << "cut at " << cut;
    EXPECT_EQ(got.lines, lines) << "cut at " << cut;
  }
  std::vector<std::string> oneByOne;
  for (char c : block) oneByOne.emplace_back(1, c);
  const BlockText one = InRuns(oneByOne);
  EXPECT_TRUE(one.SameLines(LineByLine(oneByOne)));
  EXPECT_TRUE(one.complete);
  EXPECT_EQ(one.bytes, bytes);
  EXPECT_EQ(one.after, "next|b<end>|");
  // A "." line that came with a bare LF ends the block too.
  const BlockText bare = InRuns({"a\n.\nz\r\n"});
  EXPECT_EQ(bare.bytes, "a\r\n.\r\n");
  EXPECT_TRUE(bare.SameLines(BlockText{true, {"a"}, "z|<end>|", ""}));
}

TEST(ServerConnection, ABareLfBlockEndsOnlyAtItsOwnDotLine) {
  // Lines that a server stuffed with a period, or that begin with one,
  // each ended by a bare LF: the block goes on after them, to the line
  // that is exactly ".", and keeps them as they came.
  const struct {
    std::string sent;
    std::string kept;
    std::string line;
  } cases[] = {{"..", "..", "."},
               {"...", "...", ".."},
               {". ", ". ", " "},
               {".x", ".x", "x"},
               {"..\r", "..", "."}};
  for (const auto& c : cases) {
    const std::string block = "Subject: s\n\n" + c.sent + "\nafter\n.\nnext\n";
    const BlockText expected{true, {"Subject: s", "", c.line, "after"}, "next|<end>|", ""};
    const BlockText got = InRuns({block});
    EXPECT_EQ(got.bytes, "Subject: s\r\n\r\n" + c.kept + "\r\nafter\r\n.\r\n") << c.sent;
    EXPECT_TRUE(got.SameLines(expected)) << c.sent;
    EXPECT_TRUE(LineByLine({block}).SameLines(expected)) << c.sent;
  }
}

TEST(ServerConnection, ABlockReadInRunsKeepsOnlyWholeLinesWhenCut) {
  for (const std::string cut : {"a\r\nb\r\npart", "a\r\nb\r\n", "a\r\n.\r", "", "\r"}) {
    const BlockText got = InRuns({cut});
    EXPECT_TRUE(got.SameLines(LineByLine({cut}))) << cut;
    EXPECT_FALSE(got.complete);
  }
  const BlockText part = InRuns({"a\r\nb\r\npart"});
  EXPECT_EQ(part.bytes, "a\r\nb\r\n");
  EXPECT_EQ(part.lines, (std::vector<std::string>{"a", "b"}));
}

TEST(ServerConnection, ABlockReadInRunsAcrossTheBufferSize) {
  // Lines of about the buffer's size, begun after a short line so that
  // they reach across a receive, each with either line end; the "." line
  // just after them or in the next receive.
  for (std::size_t size :
       {kBuffer - 3, kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer + 5}) {
    for (const std::string end : {"\r\n", "\n"}) {
      const std::string big = Pattern(size, 5);
      const std::string stream = "short\r\n" + big + end + big + "\r" + end + ".\r\nafter\r\n";
      std::vector<std::string> receives;
      for (std::size_t at = 0; at < stream.size(); at += kBuffer - 7) {
        receives.push_back(stream.substr(at, kBuffer - 7));
      }
      const BlockText got = InRuns(receives);
      EXPECT_TRUE(got.SameLines(LineByLine(receives))) << size << " " << end.size();
      EXPECT_TRUE(got.complete);
      EXPECT_EQ(got.bytes.size(), 7 + 2 * (size + 2) + (end.size() == 2 ? 1 : 0) + 3);
      EXPECT_EQ(got.lines,
                (std::vector<std::string>{"short", big, big + (end.size() == 2 ? "\r" : "")}));
    }
  }
}

TEST(ServerConnection, ABlockLineEndingAtTheBufferBoundary) {
  // The first line with its line end is one byte shorter than the first
  // receive, as long, or one byte longer: the stuffed line after it begins
  // in the first receive, with the second, or after its first byte. The
  // stream comes whole, so the first receive fills the buffer.
  for (std::size_t end : {kBuffer - 1, kBuffer, kBuffer + 1}) {
    for (const std::string lineEnd : {"\r\n", "\n"}) {
      const std::string first = Pattern(end - lineEnd.size(), 3);
      const std::string stream = first + lineEnd + "..x\r\n.\r\n";
      const BlockText got = InRuns({stream});
      EXPECT_TRUE(got.complete) << end;
      EXPECT_EQ(got.bytes, first + "\r\n..x\r\n.\r\n") << end;
      EXPECT_EQ(got.lines, (std::vector<std::string>{first, ".x"})) << end;
      EXPECT_TRUE(got.SameLines(LineByLine({stream}))) << end;
    }
  }
}

TEST(ServerConnection, RequestsGoOutWholeOverPartialSendsAndWaits) {
  Connection c;
  c.transport->sendPiece = 3;
  c.transport->sendOutcomes = {IoStatus::kDone, IoStatus::kWouldBlock, IoStatus::kDone};
  EXPECT_TRUE(c.connection.Send("STAT 12345\r\n"));
  EXPECT_TRUE(c.connection.Send("HEAD\r\n"));
  EXPECT_EQ(c.transport->sent, "STAT 12345\r\nHEAD\r\n");
  EXPECT_EQ(c.transport->waits, 1);
  EXPECT_EQ(c.transport->sends, 4 + 1 + 2);
}

TEST(ServerConnection, AFailedSendLosesTheRestAndReportsIt) {
  for (IoStatus failure : {IoStatus::kFailed, IoStatus::kClosed}) {
    Connection c;
    c.transport->sendPiece = 4;
    c.transport->sendOutcomes = {IoStatus::kDone, failure};
    EXPECT_FALSE(c.connection.Send("ARTICLE 1\r\n"));
    EXPECT_EQ(c.transport->sent, "ARTI");
  }
}

TEST(ServerConnection, ClosingEndsTheTransportAndDropsWhatIsUnread) {
  Connection c;
  c.transport->Deliver("one\r\ntwo\r\n");
  std::string_view line;
  EXPECT_TRUE(c.connection.ReadLine('\n', line));
  c.connection.Close();
  EXPECT_FALSE(c.connection.IsOpen());
  EXPECT_FALSE(c.connection.ReadLine('\n', line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(c.connection.Send("QUIT\r\n"));
}

}  // namespace

namespace {

TEST(ServerConnection, RequestsSentAheadNeverWaitAndRepliesAreReadWhileTheyCannotGo) {
  // A server that takes no request until its replies are read: every send
  // would block. Sending ahead returns at once, and the replies are read
  // all the same; the requests go out as soon as the socket takes them.
  Connection c;
  c.transport->sendOutcomes = {IoStatus::kWouldBlock, IoStatus::kWouldBlock};
  c.connection.SendAhead("STAT 1\r\nHEAD\r\n");
  c.connection.SendAhead("STAT 2\r\nHEAD\r\n");
  EXPECT_EQ(c.transport->sent, "");
  EXPECT_EQ(c.transport->waits, 2) << "each send that would block asks what it waits for";
  c.transport->Deliver("223 1\r\n");
  std::string_view line;
  ASSERT_TRUE(c.connection.ReadLine('\n', line));
  EXPECT_EQ(line, "223 1");
  // The read that had to receive sent what waited first.
  EXPECT_EQ(c.transport->sent, "STAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\n");
}

TEST(ServerConnection, ASendWaitsForTheRequestsSentAheadAndKeepsTheirOrder) {
  Connection c;
  c.transport->sendPiece = 5;
  c.transport->sendOutcomes = {IoStatus::kWouldBlock};
  c.connection.SendAhead("STAT 7\r\n");
  EXPECT_TRUE(c.connection.Send("QUIT\r\n"));
  EXPECT_EQ(c.transport->sent, "STAT 7\r\nQUIT\r\n");
}

}  // namespace

namespace {

// Requests numbered from 1 on, |size| bytes of them (the last one cut).
std::string NumberedRequests(std::size_t size) {
  std::string requests;
  for (int n = 1; requests.size() < size; ++n) {
    requests += "STAT " + std::to_string(n) + "\r\nHEAD\r\n";
  }
  requests.resize(size);
  return requests;
}

TEST(ServerConnection, RequestsSentAheadPastTheBufferSizeGoOutOnceAndInOrder) {
  // The socket takes |piece| bytes a call and then no more for a while,
  // time after time. What has gone out is dropped from the requests kept
  // once it is more than the buffer's size and most of them: at the first
  // stop, just below, at and above both of those bounds.
  const struct {
    std::size_t piece;  // taken before the first stop
    std::size_t first;  // the requests of the first SendAhead
  } cases[] = {
      {kBuffer - 1, 2 * kBuffer},
      {kBuffer, kBuffer + 10},
      {kBuffer + 1, kBuffer + 10},
      {kBuffer + 1, 2 * kBuffer + 2},
      {kBuffer + 1, 2 * kBuffer + 1},
      {kBuffer + 1, 2 * kBuffer + 3},
      {1000, 3 * kBuffer},
  };
  for (const auto& c : cases) {
    Connection conn;
    conn.transport->sendPiece = c.piece;
    for (int stop = 0; stop < 400; ++stop) {
      conn.transport->sendOutcomes.push_back(IoStatus::kDone);
      conn.transport->sendOutcomes.push_back(IoStatus::kWouldBlock);
    }
    const std::string requests = NumberedRequests(c.first + 5 * kBuffer);
    conn.connection.SendAhead(requests.substr(0, c.first));
    ASSERT_EQ(conn.transport->sent, requests.substr(0, c.piece)) << c.piece << " " << c.first;
    for (std::size_t at = c.first; at < requests.size(); at += 10000) {
      conn.connection.SendAhead(requests.substr(at, 10000));
    }
    // The rest goes out while a reply is awaited, a piece each time the
    // reader waits; then a request sent whole follows them.
    for (int wait = 0; wait < 1000; ++wait)
      conn.transport->incoming.push_back({IoStatus::kWouldBlock, ""});
    conn.transport->Deliver("223 1\r\n");
    std::string_view line;
    ASSERT_TRUE(conn.connection.ReadLine('\n', line));
    ASSERT_TRUE(SameBytes(conn.transport->sent, requests)) << c.piece << " " << c.first;
    EXPECT_TRUE(conn.connection.Send("QUIT\r\n"));
    EXPECT_TRUE(SameBytes(conn.transport->sent, requests + "QUIT\r\n"))
        << c.piece << " " << c.first;
  }
}

// A server that reads a whole batch of requests before it answers any, over
// a socket that takes |piece| bytes a call and then no more until it has
// been waited for. It answers only once the batch is whole; a reader that
// receives again and again without sending meanwhile would wait for ever,
// so after kIdleReceives such receives the stream fails, and the test shows
// it at once.
class BatchServer final : public platform::Transport {
 public:
  static constexpr int kIdleReceives = 100;

  BatchServer(std::size_t batch, std::string reply, std::size_t piece)
      : m_batch(batch), m_reply(std::move(reply)), m_piece(piece) {}

  platform::IoResult Send(const char* data, std::size_t size) override {
    m_idle = 0;
    if (m_full) {
      m_full = false;
      m_wants = platform::Readiness::kWritable;
      return {IoStatus::kWouldBlock, 0};
    }
    const std::size_t n = std::min(size, m_piece);
    sent.append(data, n);
    m_full = true;
    return {IoStatus::kDone, n};
  }
  platform::IoResult Receive(char* data, std::size_t size) override {
    if (sent.size() < m_batch) {
      if (++m_idle > kIdleReceives) {
        receivedWithoutSending = true;
        return {IoStatus::kFailed, 0};
      }
      m_wants = platform::Readiness::kReadable;
      return {IoStatus::kWouldBlock, 0};
    }
    if (m_reply.empty()) return {IoStatus::kClosed, 0};
    const std::size_t n = std::min(size, m_reply.size());
    std::memcpy(data, m_reply.data(), n);
    m_reply.erase(0, n);
    return {IoStatus::kDone, n};
  }
  platform::Readiness Wants() const override { return m_wants; }
  SOCKET Socket() const override { return m_ready.Socket(); }
  void Close() override {}

  std::string sent;
  bool receivedWithoutSending = false;

 private:
  std::size_t m_batch;
  std::string m_reply;
  std::size_t m_piece;
  bool m_full = false;
  int m_idle = 0;
  platform::Readiness m_wants = platform::Readiness::kReadable;
  TestTransport m_ready;  // only for its socket, ready both ways
};

TEST(ServerConnection, AHalfSentBatchGoesOnWhileTheReplyIsAwaited) {
  const std::string batch = "STAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\nSTAT 3\r\nHEAD\r\n";
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, batch.size() - 1}) {
    // Sent ahead, then the reply read: each wait for the reply sends on.
    {
      ServerConnection connection;
      auto owned = std::make_unique<BatchServer>(batch.size(), "223 1\r\n", piece);
      BatchServer* server = owned.get();
      connection.Open(std::move(owned));
      connection.SendAhead(batch);
      EXPECT_EQ(server->sent, batch.substr(0, piece));
      std::string_view line;
      EXPECT_TRUE(connection.ReadLine('\n', line)) << piece;
      EXPECT_EQ(line, "223 1") << piece;
      EXPECT_FALSE(server->receivedWithoutSending)
          << piece << ": the reader waited for the reply without sending the rest of the batch";
      EXPECT_EQ(server->sent, batch) << piece;
    }
    // Sent whole: the send takes in what comes meanwhile and goes on.
    {
      ServerConnection connection;
      auto owned = std::make_unique<BatchServer>(batch.size(), "223 1\r\n", piece);
      BatchServer* server = owned.get();
      connection.Open(std::move(owned));
      EXPECT_TRUE(connection.Send(batch)) << piece;
      EXPECT_FALSE(server->receivedWithoutSending) << piece;
      EXPECT_EQ(server->sent, batch) << piece;
    }
  }
}

TEST(ServerConnection, InputWaitsCountsTheReadsThatWaitedForTheServer) {
  // What the title window is told about each reply: whether the reader had
  // to wait for it.
  const struct {
    std::vector<TestTransport::Step> steps;
    int waits;
  } cases[] = {
      {{{IoStatus::kDone, "223 1\r\n"}}, 0},
      {{{IoStatus::kWouldBlock, ""}, {IoStatus::kDone, "223 1\r\n"}}, 1},
      {{{IoStatus::kDone, "223"}, {IoStatus::kWouldBlock, ""}, {IoStatus::kDone, " 1\r\n"}}, 1},
      {{{IoStatus::kWouldBlock, ""}, {IoStatus::kWouldBlock, ""}, {IoStatus::kDone, "223 1\r\n"}},
       2},
  };
  for (const auto& c : cases) {
    Connection conn;
    for (const TestTransport::Step& step : c.steps) conn.transport->incoming.push_back(step);
    conn.transport->incoming.push_back({IoStatus::kDone, "next\r\n"});
    std::string_view line;
    ASSERT_TRUE(conn.connection.ReadLine('\n', line));
    EXPECT_EQ(line, "223 1");
    EXPECT_EQ(conn.connection.InputWaits(), static_cast<std::size_t>(c.waits)) << c.steps.size();
  }
  // A line already received costs no wait.
  Connection conn;
  conn.transport->Deliver("223 1\r\n223 2\r\n");
  std::string_view line;
  ASSERT_TRUE(conn.connection.ReadLine('\n', line));
  ASSERT_TRUE(conn.connection.ReadLine('\n', line));
  EXPECT_EQ(line, "223 2");
  EXPECT_EQ(conn.connection.InputWaits(), 0u);
}

TEST(ServerConnection, ASecretRequestLeavesNoCopyWhereItWentOutFrom) {
  // Nothing ahead; requests ahead that wait, past the point where what has
  // gone out is dropped from the front of the buffer; and sends in pieces
  // with waits between them.
  struct Case {
    std::size_t ahead;
    std::size_t piece;
  };
  const Case cases[] = {{0, static_cast<std::size_t>(-1)},
                        {0, 3},
                        {kBuffer + 1, kBuffer - 1},
                        {kBuffer + 1, kBuffer + 2}};
  const std::string secret = "AUTHINFO PASS " + Pattern(40) + "\r\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.ahead) + " " + std::to_string(k.piece));
    Connection c;
    c.transport->sendOutcomes = {IoStatus::kWouldBlock};
    const std::string ahead = Pattern(k.ahead, 5);
    if (!ahead.empty()) c.connection.SendAhead(ahead);
    c.transport->sendPiece = k.piece;
    for (int i = 0; i < 4; ++i) {
      c.transport->sendOutcomes.push_back(IoStatus::kDone);
      c.transport->sendOutcomes.push_back(IoStatus::kWouldBlock);
    }
    const std::size_t before = c.transport->offered.size();
    EXPECT_TRUE(c.connection.SendSecret(secret));
    EXPECT_EQ(c.transport->sent, ahead + secret);
    // Every byte the sends were offered lies in the connection's buffer,
    // which lives on: none of them is left.
    for (std::size_t i = before; i < c.transport->offered.size(); ++i) {
      EXPECT_EQ(c.transport->offered[i], std::string(c.transport->offered[i].size(), '\0')) << i;
    }
    // A request after it goes out as any other.
    EXPECT_TRUE(c.connection.Send("QUIT\r\n"));
    EXPECT_EQ(c.transport->sent, ahead + secret + "QUIT\r\n");
  }
}

// The addresses of a name are tried in turn: the ones that refuse are passed
// over, the first that takes the connection is the one reached and read
// from, and the rest are never tried.
TEST(ServerConnection, OpenTriesEachAddressUntilOneConnects) {
  ScriptedServer server(Script{{"200 second\r\n"}});
  ScriptedServer unused(Script{{"200 third\r\n"}});
  RefusingPort refusing;
  platform::ServerAddress refused;
  ASSERT_TRUE(platform::ParseAddressLiteral("127.0.0.1", refused));
  platform::ServerAddress listening = refused;
  platform::ServerAddress notTried = refused;
  refused.port = refusing.Number();
  listening.port = server.Port();
  notTried.port = unused.Port();

  ServerConnection connection;
  std::string failure = "x";
  platform::ServerAddress reached;
  ASSERT_TRUE(
      connection.Open({refused, listening, notTried}, "127.0.0.1", PlainTcp(), failure, reached));
  EXPECT_EQ(failure, "");
  EXPECT_EQ(reached, listening);
  std::string_view line;
  EXPECT_TRUE(connection.ReadLine('\n', line));
  EXPECT_EQ(line, "200 second");
  connection.Close();
  EXPECT_EQ(unused.Stop(), 0);

  // None that connects, or none at all: no connection, and no reason.
  for (const std::vector<platform::ServerAddress>& addresses :
       {std::vector<platform::ServerAddress>{refused, refused},
        std::vector<platform::ServerAddress>{}}) {
    failure = "x";
    reached = platform::ServerAddress();
    EXPECT_FALSE(connection.Open(addresses, "127.0.0.1", PlainTcp(), failure, reached));
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(failure, "");
    EXPECT_EQ(reached, platform::ServerAddress());
  }
}

}  // namespace

namespace {

// COMPRESS DEFLATE turned on after its reply, whose receive brought the
// first compressed bytes too: they are inflated, not read as plain lines,
// and requests from then on go out deflated.
TEST(ServerConnectionDeflate, BytesAfterTheReplyThatTurnedItOnAreInflated) {
  for (std::size_t carried : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
    Connection c;
    DeflateStream server;
    const std::string compressed = server.Next("211 1 1 1 g\r\n") + "";
    c.transport->Deliver("206 on\r\n" + compressed.substr(0, carried));
    c.transport->Deliver(compressed.substr(carried));
    std::string_view line;
    ASSERT_TRUE(c.connection.ReadLine('\n', line));
    EXPECT_EQ(line, "206 on");
    ASSERT_TRUE(c.connection.StartDeflate());
    EXPECT_FALSE(c.connection.StartDeflate());  // once
    EXPECT_TRUE(c.connection.Send("GROUP g\r\n"));
    EXPECT_EQ(c.Lines(), (std::vector<std::string>{"211 1 1 1 g", "<end>"})) << carried;
    EXPECT_EQ(Inflated(c.transport->sent), "GROUP g\r\n");
    EXPECT_FALSE(c.connection.DeflateBroken());
  }
}

TEST(ServerConnectionDeflate, ACorruptStreamEndsTheReadAndSaysSo) {
  Connection c;
  c.transport->Deliver("206 on\r\n");
  std::string_view line;
  ASSERT_TRUE(c.connection.ReadLine('\n', line));
  ASSERT_TRUE(c.connection.StartDeflate());
  c.transport->Deliver(std::string("\x07\xff\xff\xff", 4));
  EXPECT_EQ(c.Lines(), (std::vector<std::string>{"<end>"}));
  EXPECT_TRUE(c.connection.DeflateBroken());
}

}  // namespace

// The waits' limits of a test, and those of before afterwards.
class WaitLimitsOfTheTest {
 public:
  explicit WaitLimitsOfTheTest(const platform::WaitLimits& limits)
      : m_saved(platform::GetWaitLimits()) {
    platform::SetWaitLimits(limits);
  }
  ~WaitLimitsOfTheTest() { platform::SetWaitLimits(m_saved); }
  WaitLimitsOfTheTest(const WaitLimitsOfTheTest&) = delete;
  WaitLimitsOfTheTest& operator=(const WaitLimitsOfTheTest&) = delete;

 private:
  platform::WaitLimits m_saved;
};

// A connection over real TCP to a peer that the test plays.
struct TcpConnection {
  TcpConnection() {
    connection.Open(platform::MakeTcpTransport(pair.client));
    pair.client = -1;
  }
  LoopbackPair pair;
  ServerConnection connection;
};

int g_stopAsks = 0;
int g_stopAt = 0;
bool StopAtTheChosenAsk() { return ++g_stopAsks == g_stopAt; }

TEST(ServerConnection, ASilentServerTimesOutAfterTheLimit) {
  using Clock = std::chrono::steady_clock;
  const WaitLimitsOfTheTest limits({std::chrono::milliseconds(300), nullptr});
  TcpConnection c;
  ASSERT_EQ(::write(c.pair.peer, "200 re", 6), 6);
  const Clock::time_point start = Clock::now();
  std::string_view line;
  EXPECT_FALSE(c.connection.ReadLine('\n', line));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(line, "200 re");
  EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kTimedOut);
  // What comes late is not read as the reply of a later request.
  ASSERT_EQ(::write(c.pair.peer, "ady\r\n", 5), 5);
  EXPECT_FALSE(c.connection.ReadLine('\n', line));
  EXPECT_EQ(line, "");
}

TEST(ServerConnection, TheStopFunctionEndsAWaitAtTheAskThatSaysSo) {
  // The silence limit is far beyond the test's time: only the stop ends it.
  const WaitLimitsOfTheTest limits({std::chrono::hours(1), StopAtTheChosenAsk});
  TcpConnection c;
  g_stopAsks = 0;
  g_stopAt = 3;
  std::string_view line;
  EXPECT_FALSE(c.connection.ReadLine('\n', line));
  EXPECT_EQ(g_stopAsks, 3);
  EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kStopped);
}

TEST(ServerConnection, ReadyBytesAreReadWithoutAskingWhetherToStop) {
  const WaitLimitsOfTheTest limits({std::chrono::hours(1), StopAtTheChosenAsk});
  TcpConnection c;
  g_stopAsks = 0;
  g_stopAt = 1;
  ASSERT_EQ(::write(c.pair.peer, "200 ready\r\n", 11), 11);
  std::string_view line;
  EXPECT_TRUE(c.connection.ReadLine('\n', line));
  EXPECT_EQ(line, "200 ready");
  EXPECT_EQ(g_stopAsks, 0);
  EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kOpen);
}

// A 503 whose server says nothing more within kCloseAfterReply leaves the
// connection open, and its next reply is read as ever.
TEST(ServerConnection, A503WithoutACloseKeepsTheConnection) {
  TcpConnection c;
  ASSERT_EQ(::write(c.pair.peer, "503 no\r\n", 8), 8);
  std::string_view line;
  ASSERT_TRUE(c.connection.ReadLine('\n', line));
  const std::string status(line);
  c.connection.NoteStatusLine(status);
  EXPECT_EQ(c.connection.GetState(), ServerConnection::State::kOpen);
  ASSERT_EQ(::write(c.pair.peer, "215 x\r\n", 7), 7);
  ASSERT_TRUE(c.connection.ReadLine('\n', line));
  EXPECT_EQ(line, "215 x");
}
