// The login against a scripted server: what goes out for each answer to
// AUTHINFO USER, the status text it leaves, and no login without a
// connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"

namespace {

TEST(Login, EachAnswerToTheUserDecidesWhatFollows) {
  const struct {
    std::vector<Reply> replies;
    std::string password;
    bool loggedIn;
    std::string status;
    std::string requests;
  } cases[] = {
      {{"381 password please\r\n", "281 welcome\r\n"},
       "pw 1",
       true,
       "281 welcome",
       "AUTHINFO USER al ice\r\nAUTHINFO PASS pw 1\r\n"},
      {{"381 password please\r\n", "481 no\r\n"},
       "pw",
       false,
       "481 no",
       "AUTHINFO USER al ice\r\nAUTHINFO PASS pw\r\n"},
      // A server that needs no password for this user.
      {{"281 welcome\r\n"}, "pw", true, "281 welcome", "AUTHINFO USER al ice\r\n"},
      {{"481 unknown user\r\n"}, "pw", false, "481 unknown user", "AUTHINFO USER al ice\r\n"},
      // Without a password no PASS goes out: the 381 stands.
      {{"381 password please\r\n"}, "", false, "381 password please", "AUTHINFO USER al ice\r\n"},
      // A PASS accepted with anything but 281 is no login.
      {{"381 password please\r\n", "250 ok\r\n"},
       "pw",
       false,
       "250 ok",
       "AUTHINFO USER al ice\r\nAUTHINFO PASS pw\r\n"},
  };
  for (const auto& c : cases) {
    Connected session(c.replies);
    EXPECT_EQ(session.nntp.Login("al ice", c.password), c.loggedIn) << c.status;
    EXPECT_EQ(session.nntp.GetStatus(), c.status);
    EXPECT_EQ(session.Requests(), c.requests + "QUIT\r\n") << c.status;
  }
}

TEST(Login, WithoutAConnectionNothingIsSent) {
  CNNTP nntp;
  EXPECT_FALSE(nntp.Login("user", "pw"));
}

}  // namespace
