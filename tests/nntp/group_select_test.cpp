// GROUP: the typed name, and the third and fourth fields of the reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/scripted_server.h"

namespace {

TEST(Group, TakesTheTypedNameAndTheThirdAndFourthFields) {
  const struct {
    std::string reply;
    int first;
    int last;
  } cases[] = {
      {"211 42 3000 3041 comp.lang.c\r\n", 3000, 3041},
      {"  211   42  7   9   x\r\n", 7, 9},
      {"411 no such group\r\n", 0, 0},
      {"211 5 12\r\n", 12, 0},
      {"211 1 2 2147483647 g\r\n", 2, 2147483647},
      // A tab between spaces is the count; only spaces separate.
      {"211 \t 42 3000 3041 x\r\n", 42, 3000},
  };
  for (const auto& c : cases) {
    Connected session({c.reply});
    EXPECT_TRUE(session.nntp.Group("My.Group "));
    std::string trimmed = c.reply.substr(0, c.reply.size() - 2);
    EXPECT_EQ(session.nntp.GetStatus(), trimmed);
    CNNTP::CGroup group = session.nntp.GetCurrentGroup();
    EXPECT_EQ(group.GetName(), "My.Group ");
    EXPECT_EQ(group.GetFirst(), c.first) << c.reply;
    EXPECT_EQ(group.GetLast(), c.last) << c.reply;
    EXPECT_EQ(session.Requests(), "GROUP My.Group \r\nQUIT\r\n");
    EXPECT_EQ(session.nntp.GetCurrentGroup().GetName(), "");
  }
}

}  // namespace
