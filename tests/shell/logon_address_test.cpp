// The forms of the logon argument.
#include "shell/logon_address.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
      {"", "", 119, false},
      // HOST:PORT, where HOST holds no colon.
      {"news.example:563", "news.example", 563, false},
      {"127.0.0.1:1119", "127.0.0.1", 1119, false},
      {"news.example:65535", "news.example", 65535, false},
      {"news.example:65536", "news.example:65536", 119, false},
      {"news.example:0", "news.example:0", 119, false},
      {"news.example:", "news.example:", 119, false},
      {"news.example:1x", "news.example:1x", 119, false},
      {":563", ":563", 119, false},
      // A bare IPv6 address is the host whole, colons and all; so is any
      // other text with more than one colon.
      {"::1", "::1", 119, false},
      {"2001:db8::119", "2001:db8::119", 119, false},
      {"fe80::1%lo", "fe80::1%lo", 119, false},
      {"a:b:119", "a:b:119", 119, false},
      // [V6] and [V6]:PORT.
      {"[::1]", "::1", 119, false},
      {"[::1]:1119", "::1", 1119, false},
      {"[2001:db8::1]:65535", "2001:db8::1", 65535, false},
      {"[::1]:65536", "[::1]:65536", 119, false},
      {"[::1]:", "[::1]:", 119, false},
      {"[::1]x", "[::1]x", 119, false},
      {"[::1", "[::1", 119, false},
      // Brackets hold IPv6 only: these are HOST:PORT, a host no resolver finds.
      {"[news.example]:1119", "[news.example]", 1119, false},
      {"[]:1119", "[]", 1119, false},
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
      // A URL's host in brackets.
      {"nntp://[::1]:1119/", "::1", 1119, false},
      {"nntp://[::1]/", "::1", 119, false},
      {"news://[::1]", "::1", 119, false},
      {"nntps://[2001:db8::1]", "2001:db8::1", 563, true},
      {"snews://[::1]:1563/", "::1", 1563, true},
      {"nntp://[::1]:0/", "[::1]:0", 119, false},
      {"nntp://[::1]/group", "[::1]/group", 119, false},
      // Without brackets the URL's port is still what follows the last colon.
      {"nntp://::1:1119", "::1", 1119, false},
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
      {"nntp://alice@[::1]:1119/", "::1", 1119, false},
      {"alice@news.test:1119", "news.test", 1119, false},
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

// $NNTPSERVER names the server of a logon without an argument; an argument
// always wins, and an unset or empty variable leaves the empty argument.
TEST(LogonAddress, AnEmptyArgumentMeansNntpServer) {
  const char* saved = std::getenv("NNTPSERVER");
  const std::string kept = saved != nullptr ? saved : "";
  const bool wasSet = saved != nullptr;
  const struct {
    const char* variable;  // nullptr: unset
    const char* argument;
    const char* meant;
  } cases[] = {
      {"news.example:1119", "", "news.example:1119"},
      {"nntps://[::1]/", "", "nntps://[::1]/"},
      {"news.example", "other.example", "other.example"},
      {"", "", ""},
      {nullptr, "", ""},
  };
  for (const auto& c : cases) {
    if (c.variable != nullptr) {
      setenv("NNTPSERVER", c.variable, 1);
    } else {
      unsetenv("NNTPSERVER");
    }
    EXPECT_EQ(LogonArgumentOrDefault(c.argument), c.meant)
        << (c.variable != nullptr ? c.variable : "(unset)") << " / " << c.argument;
  }
  if (wasSet) {
    setenv("NNTPSERVER", kept.c_str(), 1);
  } else {
    unsetenv("NNTPSERVER");
  }
}

}  // namespace
