// The fields that threads are built from: OVER, XOVER where OVER is not
// known, HEAD where neither is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/connected_client.h"

namespace {

// "number|subject|message-id|references" for each article.
std::string Fields(const std::vector<CNNTP::ThreadFields>& articles) {
  std::string text;
  for (const auto& a : articles) {
    text +=
        std::to_string(a.number) + "|" + a.subject + "|" + a.messageId + "|" + a.references + "\n";
  }
  return text;
}

TEST(ThreadHeaders, ReadsTheOverviewAndPassesOverLinesWithoutANumber) {
  Connected c(
      {"224 overview\r\n1\tS one\tf\td\t<1@x>\t\t5\t1\r\n"
       "junk line\r\n"
       "2\tRe: one\tf\td\t<2@x>\t<1@x>\r\n"
       "3\r\n.\r\n"});
  std::vector<CNNTP::ThreadFields> articles;
  EXPECT_TRUE(c.nntp.ThreadHeaders(1, 3, articles));
  EXPECT_EQ(Fields(articles), "1|S one|<1@x>|\n2|Re: one|<2@x>|<1@x>\n3|||\n");
  EXPECT_EQ(c.Requests(), "OVER 1-3\r\nQUIT\r\n");
}

TEST(ThreadHeaders, FallsBackToXoverThenToHeadOnlyForAnUnknownCommand) {
  Connected c({"500 what?\r\n", "224 overview\r\n7\ts\tf\td\t<7@x>\t<6@x>\r\n.\r\n"});
  std::vector<CNNTP::ThreadFields> articles;
  EXPECT_TRUE(c.nntp.ThreadHeaders(7, 7, articles));
  EXPECT_EQ(Fields(articles), "7|s|<7@x>|<6@x>\n");
  EXPECT_EQ(c.Requests(), "OVER 7-7\r\nXOVER 7-7\r\nQUIT\r\n");

  Connected refused({"412 no group selected\r\n"});
  EXPECT_FALSE(refused.nntp.ThreadHeaders(1, 2, articles));
  EXPECT_EQ(refused.nntp.GetStatus(), "412 no group selected");
  EXPECT_EQ(refused.Requests(), "OVER 1-2\r\nQUIT\r\n");
}

TEST(ThreadHeaders, FromHeadTheFieldsAreFoundInAnyCaseAndUnfolded) {
  Connected c({"500 what?\r\n", "501 no\r\n",
               "221 1 <1@x>\r\nsubject: one\r\nMESSAGE-ID: <1@x>\r\n.\r\n",
               "423 no such article\r\n",
               "221 3 <3@x>\r\nSubject: Re:\r\n one\r\nReferences: <1@x>\r\n\t<2@x>\r\n"
               "Message-ID:<3@x>\r\nX-Subject: not this\r\n.\r\n"});
  std::vector<CNNTP::ThreadFields> articles;
  EXPECT_TRUE(c.nntp.ThreadHeaders(1, 3, articles));
  EXPECT_EQ(Fields(articles), "1|one|<1@x>|\n3|Re: one|<3@x>|<1@x>\t<2@x>\n");
  EXPECT_EQ(c.Requests(), "OVER 1-3\r\nXOVER 1-3\r\nHEAD 1\r\nHEAD 2\r\nHEAD 3\r\nQUIT\r\n");
}

TEST(ThreadHeaders, ACutOverviewIsAFailure) {
  Connected c({"224 overview\r\n1\ts\tf\td\t<1@x>\t\r\n"}, Then::kClose);
  std::vector<CNNTP::ThreadFields> articles;
  EXPECT_FALSE(c.nntp.ThreadHeaders(1, 3, articles));
  EXPECT_EQ(c.nntp.GetStatus(), "224 overview");
}

TEST(ThreadHeaders, EveryHeadIsAskedOnceInOrderAroundTheWindowsEdge) {
  constexpr int kWindow = static_cast<int>(CNNTP::kHeadsInFlight);
  for (const int count : {kWindow - 1, kWindow, kWindow + 1, 2 * kWindow + 1}) {
    std::vector<Reply> replies = {"500 what?\r\n", "500 what?\r\n"};
    std::string expected =
        "OVER 1-" + std::to_string(count) + "\r\nXOVER 1-" + std::to_string(count) + "\r\n";
    std::string fields;
    for (int n = 1; n <= count; ++n) {
      const std::string number = std::to_string(n);
      replies.push_back("221 " + number + "\r\nSubject: s" + number + "\r\nMessage-ID: <" + number +
                        ">\r\n.\r\n");
      expected += "HEAD " + number + "\r\n";
      fields += number + "|s" + number + "|<" + number + ">|\n";
    }
    Connected c(std::move(replies));
    std::vector<CNNTP::ThreadFields> articles;
    EXPECT_TRUE(c.nntp.ThreadHeaders(1, count, articles));
    EXPECT_EQ(Fields(articles), fields) << count;
    EXPECT_EQ(c.Requests(), expected + "QUIT\r\n") << count;
  }
}

}  // namespace
