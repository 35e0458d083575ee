// A reply's block: the framing of its lines, and what the block says of
// itself once the connection has read it (the reading itself, in runs and
// across receives, is in server_connection_test.cpp).
#include "nntp/reply_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nntp/server_connection.h"
#include "tests/support/test_transport.h"

namespace {

TEST(ReplyBlock, TheClosingLineAndStuffedPeriods) {
  const struct {
    std::string line;
    bool content;
    std::string taken;
  } cases[] = {
      {".", false, ""},  {"..", true, "."},   {"...", true, ".."},
      {".x", true, "x"}, {"", true, ""},      {"x.", true, "x."},
      {". ", true, " "}, {".\r", true, "\r"}, {"\r.", true, "\r."},
  };
  for (const auto& c : cases) {
    std::string_view line = c.line;
    EXPECT_EQ(TakeContentLine(line), c.content) << c.line;
    if (c.content) {
      EXPECT_EQ(line, c.taken) << c.line;
    }
    EXPECT_EQ(IsClosingLine(c.line), !c.content) << c.line;
  }
}

// |received| read as one block over a connection.
void Read(const std::string& received, ReplyBlock& block, bool& complete) {
  ServerConnection connection;
  auto transport = std::make_unique<TestTransport>();
  transport->Deliver(received);
  connection.Open(std::move(transport));
  complete = connection.ReadBlockInto(block);
}

// The lines of the content, each with where it starts.
std::vector<std::pair<std::size_t, std::string>> Lines(const ReplyBlock& block) {
  std::vector<std::pair<std::size_t, std::string>> lines;
  for (std::size_t at = 0, next; at < block.ContentEnd() && lines.size() < 100; at = next) {
    lines.emplace_back(at, std::string(block.LineAt(at, next)));
  }
  return lines;
}

TEST(ReplyBlock, AWholeBlockItsLinesAndWhereTheyStart) {
  ReplyBlock block;
  bool complete = false;
  Read("Subject: s\r\n\r\n..dot\nCR\rin\r\n.\r\nnext\r\n", block, complete);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(block.Received());
  EXPECT_TRUE(block.Complete());
  EXPECT_EQ(block.Bytes(), "Subject: s\r\n\r\n..dot\r\nCR\rin\r\n.\r\n");
  EXPECT_EQ(Lines(block), (std::vector<std::pair<std::size_t, std::string>>{
                              {0, "Subject: s"}, {12, ""}, {14, ".dot"}, {21, "CR\rin"}}));
  EXPECT_EQ(block.ContentEnd(), 28u);
}

TEST(ReplyBlock, TheFirstStuffedLineFromAPlace) {
  ReplyBlock block;
  bool complete = false;
  Read("a\r\n..x\r\nb.\r\n..\r\n.\r\n", block, complete);
  const std::size_t end = block.ContentEnd();
  ASSERT_EQ(end, 16u);
  const struct {
    std::size_t at;
    std::size_t to;
    std::size_t stuffed;
  } cases[] = {{0, end, 3}, {3, end, 3}, {8, end, 12}, {12, end, 12}, {0, 3, 3}, {8, 12, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(block.StuffedLineFrom(c.at, c.to), c.stuffed) << c.at << ' ' << c.to;
  }
}

TEST(ReplyBlock, ACutBlockSaysSoAndAClearedOneWasNeverReceived) {
  ReplyBlock block;
  bool complete = true;
  Read("a\r\n..\r\npart", block, complete);
  EXPECT_FALSE(complete);
  EXPECT_TRUE(block.Received());
  EXPECT_FALSE(block.Complete());
  EXPECT_EQ(block.Bytes(), "a\r\n..\r\n");
  EXPECT_EQ(Lines(block), (std::vector<std::pair<std::size_t, std::string>>{{0, "a"}, {3, "."}}));
  EXPECT_EQ(block.ContentEnd(), block.Bytes().size());

  // A cut block with no whole line is still one received.
  Read("par", block, complete);
  EXPECT_TRUE(block.Received());
  EXPECT_EQ(block.Bytes(), "");
  EXPECT_EQ(block.ContentEnd(), 0u);

  Read("a\r\n.\r\n", block, complete);
  block.Clear();
  EXPECT_FALSE(block.Received());
  EXPECT_FALSE(block.Complete());
  EXPECT_EQ(block.Bytes(), "");
  EXPECT_EQ(block.ContentEnd(), 0u);

  // A connection that is not open reads none.
  ServerConnection closed;
  EXPECT_FALSE(closed.ReadBlockInto(block));
  EXPECT_FALSE(block.Received());
}

// What goes out is read back by the same rule as the content it was.
TEST(ReplyBlock, AFramedBlockIsStuffedAndClosedAndReadsBackAsItsText) {
  const struct {
    std::string text, framed;
  } cases[] = {
      {"", ".\r\n"},
      {"a\r\n", "a\r\n.\r\n"},
      {".\r\n", "..\r\n.\r\n"},
      {"..\r\n.x\r\nx.\r\n\r\n", "...\r\n..x\r\nx.\r\n\r\n.\r\n"},
  };
  for (const auto& c : cases) {
    const std::string framed = FramedBlock(c.text);
    EXPECT_EQ(framed, c.framed) << c.text;
    std::string back;
    for (std::size_t at = 0; at < framed.size();) {
      const std::size_t lf = framed.find('\n', at);
      std::string_view line(framed.data() + at, lf - 1 - at);
      at = lf + 1;
      if (!TakeContentLine(line)) {
        EXPECT_EQ(at, framed.size()) << c.text;
        break;
      }
      back.append(line.data(), line.size()).append("\r\n");
    }
    EXPECT_EQ(back, c.text);
  }
}

}  // namespace
