// GROUP for a list of groups, sent ahead of their replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(GroupCounts, EveryGroupIsAskedOnceInOrderAroundTheWindowsEdge) {
  constexpr std::size_t kWindow = CNNTP::kGroupsInFlight;
  for (const std::size_t count : {kWindow - 1, kWindow, kWindow + 1, 2 * kWindow + 1}) {
    std::vector<std::string> names;
    std::vector<Reply> replies;
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) {
      names.push_back("g" + std::to_string(i));
      replies.push_back("211 " + std::to_string(i) + " 1 " + std::to_string(i) + " g\r\n");
      expected += "GROUP g" + std::to_string(i) + "\r\n";
    }
    Connected c(std::move(replies));
    const auto counts = c.nntp.GroupCounts(names);
    ASSERT_EQ(counts.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(counts[i].last, static_cast<int>(i)) << count;
    EXPECT_EQ(c.Requests(), expected + "QUIT\r\n") << count;
  }
}

TEST(GroupCounts, TheCurrentGroupIsSelectedAgainAtTheEnd) {
  Connected c({"211 5 1 5 cur\r\n", "211 9 2 9 a\r\n", "211 5 1 5 cur\r\n"});
  c.nntp.Group("cur");
  const auto counts = c.nntp.GroupCounts({"a"});
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].first, 2);
  EXPECT_EQ(c.nntp.GetCurrentGroup().GetName(), "cur");
  EXPECT_EQ(c.nntp.GetStatus(), "211 5 1 5 cur");
  EXPECT_EQ(c.Requests(), "GROUP cur\r\nGROUP a\r\nGROUP cur\r\nQUIT\r\n");
}

}  // namespace
