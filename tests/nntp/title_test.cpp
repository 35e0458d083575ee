// One subject by STAT and HEAD: the last exact Subject line, refusals and
// cuts that end the exchange.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/scripted_server.h"

namespace {

TEST(Title, TakesTheLastExactSubjectLine) {
  const std::string stat = "223 5 <a@b> status\r\n";
  const struct {
    std::string header;
    std::string subject;
  } cases[] = {
      {"Subject: Re: meeting\r\n", " Re: meeting"},
      {"From: a\r\nsubject: low\r\nX-Subject: other\r\n", ""},
      {"Subject:tight\r\n", "tight"},
      {"Subject: one\r\nSubject: two\n", " two"},
      {"Subject: \x82\xa0\r\n", " \x82\xa0"},
  };
  for (const auto& c : cases) {
    Connected session({stat, "221 5 <a@b> head\r\n" + c.header + ".\r\n"});
    EXPECT_TRUE(session.nntp.Title(5));
    EXPECT_EQ(session.nntp.GetStatus(), c.subject) << c.header;
    EXPECT_EQ(session.Requests(), "STAT 5\r\nHEAD\r\nQUIT\r\n");
  }
}

// The continuation lines of the subject taken are kept beside it, for the
// reading view; the subject text stays the first line.
TEST(Title, KeepsTheFoldsOfTheSubjectTakenBesideIt) {
  const std::string stat = "223 5 <a@b> status\r\n";
  const struct {
    std::string header;
    std::string subject;
    std::string folds;
  } cases[] = {
      {"Subject: one\r\n two\r\n\tthree\r\nFrom: x\r\n", " one", "\r\n two\r\n\tthree"},
      {"Subject: one\r\n two\r\nSubject: last\r\n", " last", ""},
      {"Subject: s\r\nFrom: a\r\n b\r\n", " s", ""},
      {"X-Other: a\r\n b\r\n", "", ""},
  };
  for (const auto& c : cases) {
    Connected session({stat, "221 5 <a@b> head\r\n" + c.header + ".\r\n"});
    EXPECT_TRUE(session.nntp.Title(5));
    EXPECT_EQ(session.nntp.GetStatus(), c.subject) << c.header;
    EXPECT_EQ(session.nntp.GetSubjectFolds(), c.folds) << c.header;
  }
}

TEST(Title, RefusalsAndCutsEndTheExchange) {
  Connected session({"423 no such article\r\n",           // STAT refused
                     "223 6 <x> ok\r\n", "423 gone\r\n",  // HEAD refused, no block
                     "223 7 <y> ok\r\n", "221 7 <y>\r\nSubject: z\r\n.\r\n"});
  EXPECT_FALSE(session.nntp.Title(-1));
  EXPECT_EQ(session.nntp.GetStatus(), "423 no such article");
  EXPECT_FALSE(session.nntp.Title(6));
  EXPECT_EQ(session.nntp.GetStatus(), "423 gone");
  EXPECT_FALSE(session.nntp.GetReply().Received());
  // The next exchange reads its own replies, not a block that never came.
  EXPECT_TRUE(session.nntp.Title(7));
  EXPECT_EQ(session.nntp.GetStatus(), " z");
  // The header is the reply's block.
  EXPECT_EQ(session.nntp.GetReply().Bytes(), "Subject: z\r\n.\r\n");
  EXPECT_TRUE(session.nntp.GetReply().Complete());
  EXPECT_EQ(session.Requests(), "STAT -1\r\nSTAT 6\r\nHEAD\r\nSTAT 7\r\nHEAD\r\nQUIT\r\n");

  Connected cut({"223 1 <a> ok\r\n", "221 1 <a>\r\nSubject: partial\r\nFrom: x"}, Then::kClose);
  EXPECT_FALSE(cut.nntp.Title(1));
  EXPECT_EQ(cut.nntp.GetStatus(), "");
  EXPECT_EQ(cut.nntp.GetReply().Bytes(), "Subject: partial\r\n");
  EXPECT_FALSE(cut.nntp.GetReply().Complete());

  // A HEAD status line cut off is judged by the bytes that came, as any
  // status line is.
  Connected cutStatus({"223 1 <a> ok\r\n", "42"}, Then::kClose);
  EXPECT_FALSE(cutStatus.nntp.Title(1));
  EXPECT_EQ(cutStatus.nntp.GetStatus(), "42");
}

}  // namespace
