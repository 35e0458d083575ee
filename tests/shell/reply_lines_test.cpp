// A reply's block as the view reads it: the lines that lie as they are go
// in one pass, the stuffed ones one by one, and both give the block's
// content lines.
#include "shell/reply_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nntp/server_connection.h"
#include "tests/support/test_transport.h"
#include "view/controls.h"

namespace {

void Read(const std::string& received, ReplyBlock& block) {
  ServerConnection connection;
  auto transport = std::make_unique<TestTransport>();
  transport->Deliver(received);
  connection.Open(std::move(transport));
  connection.ReadBlockInto(block);
}

TEST(ReplyLines, StuffedLinesAnywhereShowAsTheContent) {
  const struct {
    std::string received;
    std::string shown;
  } cases[] = {
      {"a\r\nb\r\n.\r\n", "a\nb\n"},
      {"..x\r\nb\r\n.\r\n", ".x\nb\n"},
      {"a\r\n..x\r\n.\r\n", "a\n.x\n"},
      {"..\r\n...\r\n.y\r\n.\r\n", ".\n..\ny\n"},
      {"a\r\n..\r\nb\r\n\r\n..c\x1b\r\n.\r\n", "a\n.\nb\n\n.c^[\n"},
      {"x\r\r\n.\r\r\n\r\n.\r\n", "x^M\n^M\n\n"},
      {"cut\r\n..x\r\npar", "cut\n.x\n"},
  };
  for (const auto& c : cases) {
    ReplyBlock block;
    Read(c.received, block);
    const ReplyLines lines(block);
    // In pieces of every size: a piece may end at any line.
    for (std::size_t fill = 1; fill <= c.shown.size() + 1; ++fill) {
      std::string out;
      for (std::size_t at = 0; at < lines.End();) {
        const std::size_t next =
            view::AppendVisibleLines(lines, at, lines.End(), out, out.size() + fill);
        ASSERT_GT(next, at) << c.received;
        at = next;
      }
      EXPECT_EQ(out, c.shown) << c.received << " fill " << fill;
    }
  }
}

// The lines handed on in one piece reach the bytes asked for and end at a
// line's end, however long the block, so that finding them costs what
// showing them does.
TEST(ReplyLines, APieceOfLinesAsTheyLieEndsAtTheFirstLineEndPastItsSize) {
  ReplyBlock block;
  Read("aaaa\r\naaaa\r\naaaa\r\n..b\r\n.\r\n", block);
  const ReplyLines lines(block);
  const struct {
    std::size_t at;
    std::size_t most;
    std::size_t size;
  } cases[] = {{0, 5, 6}, {0, 6, 6}, {0, 7, 12}, {0, 100, 18}, {6, 6, 6}, {6, 7, 12}, {18, 5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(lines.LinesAsTheyLie(c.at, lines.End(), c.most).size(), c.size)
        << c.at << ' ' << c.most;
  }
}

}  // namespace
