// The forms of the logon argument.
#include "shell/logon_address.h"

#include <gtest/gtest.h>

namespace {

TEST(LogonAddress, EachFormGivesItsHostPortAndSecurity) {
  struct Case {
    const char* argument;
    const char* host;
    unsigned short port;
    bool tls;
  };
  const Case cases[] = {
      {"news.example", "news.example", 119, false},
      {"news.example 563", "news.example 563", 119, false},  // the bare form keeps the whole text
      {"news.example:563", "news.example:563", 119, false},
      {"", "", 119, false},
      {"nntps://news.example", "news.example", 563, true},
      {"snews://news.example", "news.example", 563, true},
      {"NNTPS://News.Example", "News.Example", 563, true},
      {"nntps://news.example:1563", "news.example", 1563, true},
      {"nntps://127.0.0.1:563/", "127.0.0.1", 563, true},
      {"news://news.example", "news.example", 119, false},
      {"nntp://news.example:1119", "news.example", 1119, false},
      {"news://localhost:65535", "localhost", 65535, false},
      // Ports out of range or not all digits stay part of the host, which
      // the resolver then does not find.
      {"news://localhost:65536", "localhost:65536", 119, false},
      {"nntps://localhost:0", "localhost:0", 563, true},
      {"nntps://localhost:12x", "localhost:12x", 563, true},
      {"nntps://localhost:", "localhost:", 563, true},
      {"nntps://host/group", "host/group", 563, true},
      {"nntps://", "", 563, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const LogonAddress address = ParseLogonAddress(c.argument);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.tls, c.tls);
    EXPECT_FALSE(address.userInfo);
  }
}

// A host name holds no "@": all before the last one is user info, which
// marks the address and is no part of the host.
TEST(LogonAddress, UserInfoIsMarkedAndLeftOutOfTheHost) {
  struct Case {
    const char* argument;
    const char* host;
    unsigned short port;
    bool tls;
  };
  const Case cases[] = {
      {"nntp://alice:PW@news.test", "news.test", 119, false},
      {"nntps://alice:PW@news.test:1563/", "news.test", 1563, true},
      {"news://alice@news.test", "news.test", 119, false},
      {"snews://al@ice:p@ss/w:rd@news.test", "news.test", 563, true},
      {"nntp://@news.test", "news.test", 119, false},
      {"alice:PW@news.test", "news.test", 119, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const LogonAddress address = ParseLogonAddress(c.argument);
    EXPECT_TRUE(address.userInfo);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.tls, c.tls);
  }
}

TEST(LogonAddress, MaskingWritesTheUserInfoAsStars) {
  const struct {
    const char* argument;
    const char* shown;
  } cases[] = {
      {"nntp://alice:PW@news.test", "nntp://***@news.test"},
      {"NNTPS://alice:PW@news.test:563/", "NNTPS://***@news.test:563/"},
      {"snews://al@ice:p@ss/w:rd@news.test", "snews://***@news.test"},
      {"nntp://alice:PW@", "nntp://***@"},
      {"alice:PW@news.test", "***@news.test"},
      {"nntp://news.test:119", "nntp://news.test:119"},
      {"news.test", "news.test"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskUserInfo(c.argument), c.shown) << c.argument;
}

}  // namespace
