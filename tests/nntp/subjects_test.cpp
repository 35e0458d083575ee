// Subjects in one request per piece of the range: where the pieces are cut,
// how many go ahead, which replies end a form for the connection, and that
// every reply is read to its end whatever ends the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"

namespace {

const std::string kCapsHdr = "101 caps\r\nVERSION 2\r\nHDR\r\n.\r\n";

// An HDR reply with the subject "s<n>" for each article from..last.
std::string HdrReply(int from, int last) {
  std::string reply = "225 hdr\r\n";
  for (int n = from; n <= last; ++n) reply += std::to_string(n) + " s" + std::to_string(n) + "\r\n";
  return reply + ".\r\n";
}

struct Listed {
  std::vector<int> numbers;
  std::string lastSubject;
  int stopAt = 0;  // the visit returns false for this number
};

CNNTP::TitleVisitor Collect(CNNTP& nntp, Listed& listed) {
  return [&nntp, &listed](int number, bool fetched) {
    if (fetched) {
      listed.numbers.push_back(number);
      listed.lastSubject = nntp.GetStatus();
    }
    return number != listed.stopAt;
  };
}

// Connected with the extensions on, so that the logon reads CAPABILITIES.
struct ExtendedClient : Connected {
  explicit ExtendedClient(std::vector<Reply> replies, Then then = Then::kAnswerQuit)
      : Connected(std::move(replies), then, Extensions::kOn) {}
};

TEST(Subjects, TheRangeIsCutIntoPiecesOf2000NumbersAtTheBoundary) {
  const struct {
    int last;
    std::string requests;
  } cases[] = {
      {1999, "HDR Subject 1-1999\r\n"},
      {2000, "HDR Subject 1-2000\r\n"},
      {2001, "HDR Subject 1-2000\r\nHDR Subject 2001-2001\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<Reply> replies = {kCapsHdr, HdrReply(1, std::min(c.last, 2000))};
    if (c.last > 2000) replies.push_back(HdrReply(2001, c.last));
    ExtendedClient client(replies);
    Listed listed;
    EXPECT_EQ(client.nntp.Subjects(1, c.last, Collect(client.nntp, listed)),
              CNNTP::SubjectsEnd::kListed);
    EXPECT_EQ(listed.numbers.size(), static_cast<std::size_t>(c.last)) << c.last;
    EXPECT_EQ(listed.lastSubject, "s" + std::to_string(c.last));
    EXPECT_EQ(client.Requests(), "CAPABILITIES\r\n" + c.requests + "QUIT\r\n") << c.last;
  }
}

TEST(Subjects, PiecesGoAheadOnceTheFormHasAnsweredAndSparsePiecesGrow) {
  // The first piece alone; three ahead after it. The second piece held
  // one subject, under a quarter of its span: the pieces sent after its
  // reply span twice as much.
  ExtendedClient client({kCapsHdr, HdrReply(1, 2000), HdrReply(2001, 2001), HdrReply(4001, 4001),
                         HdrReply(6001, 6001), HdrReply(8001, 8001)});
  Listed listed;
  client.nntp.Subjects(1, 12000, Collect(client.nntp, listed));
  EXPECT_EQ(listed.numbers.size(), 2004u);
  EXPECT_EQ(client.Requests(),
            "CAPABILITIES\r\nHDR Subject 1-2000\r\n"
            "HDR Subject 2001-4000\r\nHDR Subject 4001-6000\r\nHDR Subject 6001-8000\r\n"
            "HDR Subject 8001-12000\r\nQUIT\r\n");
}

TEST(Subjects, AStopReadsThePiecesAlreadyAskedForToTheirEnds) {
  ExtendedClient client({kCapsHdr, HdrReply(1, 2000), HdrReply(2001, 4000), HdrReply(4001, 6000),
                         HdrReply(6001, 8000), "211 1 1 1 g\r\n"});
  Listed listed;
  listed.stopAt = 2002;
  client.nntp.Subjects(1, 8000, Collect(client.nntp, listed));
  EXPECT_EQ(listed.numbers.size(), 2002u);
  // The next request reads its own reply.
  EXPECT_TRUE(client.nntp.Group("g"));
  EXPECT_EQ(client.nntp.GetStatus(), "211 1 1 1 g");
}

TEST(Subjects, RepliesThatEndAFormAndRepliesThatDoNot) {
  const struct {
    const char* reply;
    bool formEnds;  // the next listing asks with the next form
  } cases[] = {
      {"500 what?\r\n", true},     {"501 syntax\r\n", true},       {"503 not now\r\n", true},
      {"205 bye\r\n", true},       {"420 no articles\r\n", false}, {"423 none in range\r\n", false},
      {"412 no group\r\n", false},
  };
  for (const auto& c : cases) {
    const std::string next = c.formEnds ? "221 x\r\n1 a\r\n.\r\n" : "225 x\r\n1 a\r\n.\r\n";
    ExtendedClient client({kCapsHdr, c.reply, next, next});
    Listed listed;
    EXPECT_EQ(client.nntp.Subjects(1, 1, Collect(client.nntp, listed)),
              CNNTP::SubjectsEnd::kListed);
    // A form ended is replaced at once, for the same piece.
    EXPECT_EQ(listed.numbers.size(), c.formEnds ? 1u : 0u) << c.reply;
    client.nntp.Subjects(1, 1, Collect(client.nntp, listed));
    const std::string second = c.formEnds ? "XHDR Subject 1-1\r\n" : "HDR Subject 1-1\r\n";
    EXPECT_EQ(client.Requests(), "CAPABILITIES\r\nHDR Subject 1-1\r\n" +
                                     (c.formEnds ? second : std::string()) + second + "QUIT\r\n")
        << c.reply;
  }
}

TEST(Subjects, ABrokenLineEndsTheListingAndACutReplyIsNoSubject) {
  {
    ExtendedClient client({kCapsHdr, "225 x\r\n1 a\r\n2\tb\r\n3 c\r\n.\r\n"});
    Listed listed;
    EXPECT_EQ(client.nntp.Subjects(1, 3, Collect(client.nntp, listed)),
              CNNTP::SubjectsEnd::kBrokenReply);
    EXPECT_EQ(listed.numbers, std::vector<int>{1});
  }
  {
    ExtendedClient cut({kCapsHdr, "225 x\r\n1 a\r\n2 b"}, Then::kClose);
    Listed listed;
    EXPECT_EQ(cut.nntp.Subjects(1, 3, Collect(cut.nntp, listed)), CNNTP::SubjectsEnd::kCut);
    EXPECT_EQ(listed.numbers, std::vector<int>{1});
  }
}

TEST(Subjects, WithoutExtensionsNothingButTheGreetingIsRead) {
  Connected client({});
  EXPECT_FALSE(client.nntp.GetCapabilities().Has("VERSION"));
  EXPECT_EQ(client.Requests(), "QUIT\r\n");
}

}  // namespace
