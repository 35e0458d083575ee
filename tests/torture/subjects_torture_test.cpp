// The subject listing by HDR, plain and compressed, against a server that
// closes or pauses at every byte offset of its replies: a close never gives
// a subject that is not the article's own, nor more than came whole, and
// never hangs; a pause changes nothing. Compressed, a close inside a deflate
// block is told as a broken stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/deflate_stream.h"

namespace {

const std::string kCaps = "101 caps\r\nVERSION 2\r\nHDR\r\nCOMPRESS DEFLATE\r\n.\r\n";
const std::string kHdr = "225 hdr\r\n1 one\r\n2 =?UTF-8?B?5paH5a2X?= two\r\n4\r\n5 five\r\n.\r\n";
const std::vector<std::pair<int, std::string>> kWhole = {
    {1, "one"}, {2, "=?UTF-8?B?5paH5a2X?= two"}, {4, ""}, {5, "five"}};

std::vector<std::pair<int, std::string>> List(CNNTP& nntp, CNNTP::SubjectsEnd& end) {
  std::vector<std::pair<int, std::string>> listed;
  end = nntp.Subjects(1, 5, [&](int number, bool fetched) {
    if (fetched) listed.emplace_back(number, nntp.GetStatus());
    return true;
  });
  return listed;
}

// Whether |listed| is the start of the whole listing.
bool IsPrefix(const std::vector<std::pair<int, std::string>>& listed) {
  if (listed.size() > kWhole.size()) return false;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i] != kWhole[i]) return false;
  }
  return true;
}

void Torment(bool compressed, Fault fault) {
  DeflateStream deflate;
  std::vector<Reply> replies = {kNewsGreeting, kCaps};
  // Compressed, the reply to HDR comes right behind the 206, so that the
  // script does not look for line ends in the deflated request.
  const std::string lead = compressed ? "206 on\r\n" : "";
  const std::string region = compressed ? deflate.Next(kHdr) : kHdr;
  std::size_t before = lead.size();
  for (const Reply& r : replies) before += r.bytes.size();
  replies.push_back(lead + region);
  for (std::size_t k = 0; k <= region.size(); ++k) {
    const std::string context = std::string(compressed ? "compressed" : "plain") +
                                (fault == Fault::kClose ? ", closed" : ", paused") + " after " +
                                std::to_string(k);
    ScriptedServer server(Script{replies, fault, before + k});
    CNNTP nntp;
    nntp.UseExtensions(true, compressed);
    ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port())) << context;
    if (compressed) {
      ASSERT_TRUE(nntp.CompressWhereOffered()) << context;
    }
    CNNTP::SubjectsEnd end;
    const auto listed = List(nntp, end);
    if (fault == Fault::kPause || k == region.size()) {
      EXPECT_EQ(end, CNNTP::SubjectsEnd::kListed) << context;
      EXPECT_EQ(listed, kWhole) << context;
    } else {
      EXPECT_TRUE(IsPrefix(listed)) << context;
      EXPECT_NE(end, CNNTP::SubjectsEnd::kBrokenReply) << context;
      // A compressed stream cut inside its one block is broken; the block
      // ends only with the reply.
      // Compressed, the reply is one block and the flush's empty one: a cut
      // inside the first is a broken stream; a cut before it, or in the
      // flush after it, ends the stream where a block ended.
      if (compressed && !nntp.TakeBrokenCompression()) {
        EXPECT_TRUE(k == 0 || listed == kWhole) << context;
      }
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(SubjectsTorture, PlainClosedOrPausedAtEveryOffset) {
  Torment(false, Fault::kClose);
  Torment(false, Fault::kPause);
}

TEST(SubjectsTorture, CompressedClosedOrPausedAtEveryOffset) {
  Torment(true, Fault::kClose);
  Torment(true, Fault::kPause);
}

}  // namespace
