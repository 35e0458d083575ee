// LIST: the block stored as sent, and a refused or cut list that leaves none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/scripted_server.h"

namespace {

// Feeds LIST replies to a client and checks what each leaves behind: the status, which takes the
// reply's first line with its CR LF; the stored entries, walked here in order for their names; and
// the list time, which a failed LIST does not change.
std::vector<std::string> Names(const CNNTP& nntp) {
  std::vector<std::string> names;
  for (auto g = nntp.GroupsBegin(); g != nntp.GroupsEnd(); ++g) names.emplace_back(g->GetName());
  return names;
}

TEST(List, StoresTheBlockAsSent) {
  Connected session(
      {"215 list follows\r\n"
       "comp.lang.c 300 1 y\r\n"
       "a.b   20  10 n\n"
       "215.odd 1 1 y\r\n"
       "..\r\n"
       " lead 5 6\r\n"
       ".\r\n",
       "215 again\r\n.\r\n"});
  EXPECT_TRUE(session.nntp.List());
  EXPECT_EQ(session.nntp.GetStatus(), "215 list follows\r\n");
  // The line that begins with 215 is left out even inside the block, ".." keeps both periods, and
  // the line with a leading space has an empty name.
  EXPECT_EQ(Names(session.nntp), (std::vector<std::string>{"comp.lang.c", "a.b", "..", ""}));
  EXPECT_EQ(session.nntp.GroupsBegin()[1].GetLast(), 10);
  EXPECT_NE(session.nntp.GetListTime(), 0);

  EXPECT_TRUE(session.nntp.List());
  EXPECT_TRUE(Names(session.nntp).empty());
  EXPECT_EQ(session.Requests(), "LIST\r\nLIST\r\nQUIT\r\n");
}

TEST(List, RefusedOrCutOffLeavesNoList) {
  Connected session({"215 ok\r\na 1 2 y\r\n.\r\n", "480 no\r\n", "215 ok\r\nb 1 2 y\r\nc 3 4"},
                    Then::kClose);
  ASSERT_TRUE(session.nntp.List());
  std::int32_t listTime = session.nntp.GetListTime();
  EXPECT_FALSE(session.nntp.List());
  EXPECT_EQ(session.nntp.GetStatus(), "480 no\r\n");
  // The refusal has also dropped the entry stored by the first LIST.
  EXPECT_TRUE(Names(session.nntp).empty());
  EXPECT_FALSE(session.nntp.List());
  // Even "b 1 2 y", which arrived whole, is not kept without the terminating period.
  EXPECT_TRUE(Names(session.nntp).empty());
  EXPECT_EQ(session.nntp.GetListTime(), listTime);
}

}  // namespace
