// ARTICLE: the status line, every line of the block stored with CR LF as
// received, and a cut article.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/scripted_server.h"

namespace {

TEST(Article, StoresEveryLineWithCrLfAsReceived) {
  Connected session({"220 3 <m> article\r\nFrom: a\r\n\r\n..dots\r\nbare lf\nin\rside\r\n.\r\n",
                     "220 4 <n>\r\n.\n", "423 no such article\r\n"});
  const ReplyBlock& reply = session.nntp.GetReply();
  EXPECT_TRUE(session.nntp.Article(3));
  EXPECT_EQ(session.nntp.GetStatus(), "220 3 <m> article");
  EXPECT_EQ(reply.Bytes(), "From: a\r\n\r\n..dots\r\nbare lf\r\nin\rside\r\n.\r\n");
  EXPECT_TRUE(reply.Received());
  EXPECT_TRUE(reply.Complete());
  EXPECT_EQ(reply.ContentEnd(), reply.Bytes().size() - 3);
  EXPECT_TRUE(session.nntp.Article(4));
  EXPECT_EQ(session.nntp.GetStatus(), "220 4 <n>");
  EXPECT_EQ(reply.Bytes(), ".\r\n");
  EXPECT_EQ(reply.ContentEnd(), 0u);
  EXPECT_TRUE(reply.Complete());
  EXPECT_FALSE(session.nntp.Article(0));
  EXPECT_EQ(session.nntp.GetStatus(), "423 no such article");
  EXPECT_FALSE(reply.Received());
  EXPECT_EQ(reply.Bytes(), "");
  EXPECT_EQ(session.Requests(), "ARTICLE 3\r\nARTICLE 4\r\nARTICLE 0\r\nQUIT\r\n");
}

TEST(Article, ABareLfArticleGoesOnPastItsStuffedLines) {
  Connected session({"220 3 <m> article\nSubject: s\n\n..\nshown\n...\nalso shown\n.\n"});
  EXPECT_TRUE(session.nntp.Article(3));
  EXPECT_EQ(session.nntp.GetReply().Bytes(),
            "Subject: s\r\n\r\n..\r\nshown\r\n...\r\nalso shown\r\n.\r\n");
  EXPECT_EQ(session.Requests(), "ARTICLE 3\r\nQUIT\r\n");
}

TEST(Article, CutOffKeepsTheWholeLinesThatArrived) {
  Connected session({"220 3 <m>\r\nline one\r\nline tw"}, Then::kClose);
  EXPECT_FALSE(session.nntp.Article(3));
  EXPECT_EQ(session.nntp.GetStatus(), "220 3 <m>");
  EXPECT_EQ(session.nntp.GetReply().Bytes(), "line one\r\n");
  EXPECT_TRUE(session.nntp.GetReply().Received());
  EXPECT_FALSE(session.nntp.GetReply().Complete());
}

}  // namespace
