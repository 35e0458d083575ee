// GROUP for a list of groups, sent ahead of their replies.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/connected_client.h"

namespace {

TEST(GroupCounts, WithoutAConnectionSendsNothingAndGivesNothing) {
  CNNTP nntp;
  EXPECT_TRUE(nntp.GroupCounts({"a", "b"}).empty());
}

TEST(GroupCounts, AConnectionThatEndsGivesEmptyRefusalsForTheRest) {
  Connected c({"211 3 1 3 a\r\n"}, Then::kClose);
  const auto counts = c.nntp.GroupCounts({"a", "b", "c"});
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_TRUE(counts[0].selected);
  EXPECT_EQ(counts[0].first, 1);
  EXPECT_EQ(counts[0].last, 3);
  EXPECT_FALSE(counts[1].selected);
  EXPECT_EQ(counts[2].statusLine, "");
}

}  // namespace
