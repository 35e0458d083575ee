// POST: the article goes only after 340, and the outcome is the last reply.
#include <gtest/gtest.h>

#include <string>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/scripted_server.h"

namespace {

// The article as written, and as it goes out: dot-stuffed, its "." line last.
const std::string kArticle = "Newsgroups: t\r\nSubject: s\r\n\r\n.dot\r\n.\r\nend\r\n";
const std::string kFramed = "Newsgroups: t\r\nSubject: s\r\n\r\n..dot\r\n..\r\nend\r\n.\r\n";

// A server that greets with |greeting| and answers POST with |first|, the
// article's "." line with |second|, other lines of the article with nothing.
Script PostScript(const std::string& greeting, const std::string& first,
                  const std::string& second) {
  Script script;
  script.replies = {greeting, first};
  script.answer = [second](const std::string& line) -> Reply {
    if (line == ".") return second;
    if (line == "QUIT") return kNewsBye;
    return std::string();
  };
  return script;
}

TEST(Post, SendsTheArticleAfter340) {
  ScriptedServer server(PostScript(kNewsGreeting, "340 send it\r\n", "240 <x@y> posted\r\n"));
  CNNTP nntp;
  ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  EXPECT_TRUE(nntp.PostingAllowed());
  EXPECT_TRUE(nntp.Post(kArticle));
  EXPECT_EQ(nntp.GetStatus(), "240 <x@y> posted");
  nntp.Quit();
  EXPECT_EQ(server.Received(), "POST\r\n" + kFramed + "QUIT\r\n");
}

TEST(Post, ARefusalOfThePostOrOfTheArticleIsTheStatus) {
  const struct {
    std::string first, second, status;
    bool sent;
  } cases[] = {
      {"440 posting not permitted\r\n", "", "440 posting not permitted", false},
      {"480 authentication required\r\n", "", "480 authentication required", false},
      {"340 send it\r\n", "441 duplicate\r\n", "441 duplicate", true},
  };
  for (const auto& c : cases) {
    ScriptedServer server(PostScript("201 no posting\r\n", c.first, c.second));
    CNNTP nntp;
    ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
    EXPECT_FALSE(nntp.PostingAllowed());
    EXPECT_FALSE(nntp.Post(kArticle));
    EXPECT_EQ(nntp.GetStatus(), c.status);
    nntp.Quit();
    EXPECT_EQ(server.Received(), "POST\r\n" + (c.sent ? kFramed : "") + "QUIT\r\n") << c.first;
  }
}

TEST(Post, NothingGoesWithoutAConnection) {
  CNNTP nntp;
  EXPECT_FALSE(nntp.Post(kArticle));
  EXPECT_FALSE(nntp.PostingAllowed());
  EXPECT_EQ(nntp.GetStatus(), "");
}

}  // namespace
