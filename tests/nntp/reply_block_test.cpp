// A reply's block: the framing of its lines, and what the block says of
// itself once the connection has read it (the reading itself, in runs and
// across receives, is in server_connection_test.cpp).
#include "nntp/reply_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

TEST(ReplyBlock, AWholeBlockItsLinesAndWhereTheyStart) {
  ReplyBlock block;
  bool complete = false;
  Read("Subject: s\r\n\r\n..dot\nCR\rin\r\n.\r\nnext\r\n", block, complete);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(block.Received());
  EXPECT_TRUE(block.Complete());
  EXPECT_EQ(block.Bytes(), "Subject: s\r\n\r\n..dot\r\nCR\rin\r\n.\r\n");
  ASSERT_EQ(block.LineCount(), 4u);
  const std::size_t starts[] = {0, 12, 14, 21, 28};
  const std::string lines[] = {"Subject: s", "", ".dot", "CR\rin"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(block.LineStart(i), starts[i]) << i;
    EXPECT_EQ(block.Line(i), lines[i]) << i;
  }
  EXPECT_EQ(block.LineStart(4), starts[4]);
}

TEST(ReplyBlock, ACutBlockSaysSoAndAClearedOneWasNeverReceived) {
  ReplyBlock block;
  bool complete = true;
  Read("a\r\n..\r\npart", block, complete);
  EXPECT_FALSE(complete);
  EXPECT_TRUE(block.Received());
  EXPECT_FALSE(block.Complete());
  EXPECT_EQ(block.Bytes(), "a\r\n..\r\n");
  ASSERT_EQ(block.LineCount(), 2u);
  EXPECT_EQ(block.Line(1), ".");
  EXPECT_EQ(block.LineStart(2), block.Bytes().size());

  // A cut block with no whole line is still one received.
  Read("par", block, complete);
  EXPECT_TRUE(block.Received());
  EXPECT_EQ(block.LineCount(), 0u);
  EXPECT_EQ(block.Bytes(), "");

  block.Clear();
  EXPECT_FALSE(block.Received());
  EXPECT_FALSE(block.Complete());
  EXPECT_EQ(block.LineCount(), 0u);
  EXPECT_EQ(block.LineStart(0), 0u);

  // A connection that is not open reads none.
  ServerConnection closed;
  EXPECT_FALSE(closed.ReadBlockInto(block));
  EXPECT_FALSE(block.Received());
}

}  // namespace
