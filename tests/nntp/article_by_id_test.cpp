// ARTICLE <message-id>: the request as typed, the number of the reply.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/connected_client.h"

namespace {

TEST(ArticleById, SendsTheIdAndGivesTheNumberOfTheReply) {
  Connected c({"220 42 <a@b>\r\nSubject: x\r\n\r\nbody\r\n.\r\n", "430 no such article\r\n"});
  std::int32_t number = -1;
  EXPECT_TRUE(c.nntp.ArticleById("<a@b>", number));
  EXPECT_EQ(number, 42);
  EXPECT_EQ(c.nntp.GetStatus(), "220 42 <a@b>");
  EXPECT_EQ(c.nntp.GetReply().Bytes(), "Subject: x\r\n\r\nbody\r\n.\r\n");
  EXPECT_TRUE(c.nntp.GetReply().Complete());
  EXPECT_FALSE(c.nntp.ArticleById("<c@d>", number));
  EXPECT_EQ(number, 0);
  EXPECT_EQ(c.nntp.GetStatus(), "430 no such article");
  EXPECT_FALSE(c.nntp.GetReply().Received());
  EXPECT_EQ(c.Requests(), "ARTICLE <a@b>\r\nARTICLE <c@d>\r\nQUIT\r\n");
}

}  // namespace
