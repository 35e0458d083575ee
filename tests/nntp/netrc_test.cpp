// The netrc entries: which entry a host gets, and the forms of the file
// that other readers of it accept.
#include "nntp/netrc.h"

#include <gtest/gtest.h>

namespace {

// One lookup in one file text. A row that expects no entry still has its empty login and password
// compared, so a miss must leave both fields empty and not hand out part of another host's entry.
struct Case {
  const char* what;
  const char* text;
  const char* host;
  bool found;
  const char* login;
  // Empty also for an entry that is found but names no password, as in "login only": found is true
  // and login is y, so the flag alone tells that from a miss.
  const char* password;
};

TEST(Netrc, EachHostGetsItsEntry) {
  const Case cases[] = {
      {"one line", "machine news.example login alice password s3cret\n", "news.example", true,
       "alice", "s3cret"},
      {"no entry", "machine news.example login alice password s3cret\n", "other.example", false, "",
       ""},
      {"a name only begins the same", "machine news.example login a password p\n",
       "news.example.org", false, "", ""},
      {"case of the host", "machine News.Example login a password p\n", "news.EXAMPLE", true, "a",
       "p"},
      {"second machine", "machine a login x password 1\nmachine b login y password 2\n", "b", true,
       "y", "2"},
      {"first of two for one host", "machine b login y password 2\nmachine b login z password 3\n",
       "b", true, "y", "2"},
      {"fields across lines and tabs", "machine\tb\n  login y\n\tpassword 2\n", "b", true, "y",
       "2"},
      {"password before login, account skipped", "machine b account acc password 2 login y", "b",
       true, "y", "2"},
      {"an account after the password is no password",
       "machine b login y password pw1 account acc\n", "b", true, "y", "pw1"},
      {"a password without a login", "machine b password pw1\n", "b", true, "", "pw1"},
      {"default for the others", "machine a login x password 1\ndefault login d password 0\n", "b",
       true, "d", "0"},
      {"machine before default", "default login d password 0\nmachine b login y password 2\n", "b",
       true, "y", "2"},
      {"a quoted login with a space", "machine b login \"al ice\" password pw1\n", "b", true,
       "al ice", "pw1"},
      {"quoted with a space and a quote", "machine b login y password \"two words \\\"q\\\"\"\n",
       "b", true, "y", "two words \"q\""},
      {"CR LF lines", "machine b\r\nlogin y\r\npassword 2\r\n", "b", true, "y", "2"},
      {"a macro's lines are no entries",
       "macdef init\nmachine b login no password no\n\nmachine b login y password 2\n", "b", true,
       "y", "2"},
      {"login only", "machine b login y\n", "b", true, "y", ""},
      {"cut after machine", "machine", "b", false, "", ""},
      {"a password of another entry stays there",
       "machine a login x password 1\nmachine b login y\n", "b", true, "y", ""},
      {"empty file", "", "b", false, "", ""},
      // Comments: from a "#" that begins a token where a keyword may stand
      // to the end of its line.
      {"a commented-out default", "# default login alice password secret (disabled)\n", "b", false,
       "", ""},
      {"a commented-out default before a machine",
       "#default login d password 0\nmachine a login x password 1\n", "b", false, "", ""},
      {"a commented-out machine before the real one",
       "#machine b login old password old\nmachine b login y password 2\n", "b", true, "y", "2"},
      {"a comment after the fields", "machine b login y password 2 # password no\n", "b", true, "y",
       "2"},
      {"a comment between the fields", "machine b login y # a note\n  password 2\n", "b", true, "y",
       "2"},
      {"comments on CR LF lines, the last without a line end",
       "# one\r\nmachine b login y password 2\r\n# two", "b", true, "y", "2"},
      {"a value may begin with #", "machine b login #y password #2\n", "b", true, "#y", "#2"},
      {"a quoted # is a character", "machine b login y password \"a # b\"\n", "b", true, "y",
       "a # b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NetrcEntry entry = FindNetrcEntry(c.text, c.host);
    EXPECT_EQ(entry.found, c.found);
    EXPECT_EQ(entry.login, c.login);
    EXPECT_EQ(entry.password, c.password);
  }
}

// A login or password that holds CR, LF or NUL would end the request line
// that carries it and put a command of its own on the wire: the entry gives
// no login. Another entry's such value spoils nothing.
TEST(Netrc, AnEntryWithALineBreakInAValueGivesNoLogin) {
  struct UnsafeCase {
    const char* what;
    std::string text;
    bool unsafe;
    const char* login;
    const char* password;
  };
  const UnsafeCase cases[] = {
      {"CR LF in the login", "machine b login \"alice\r\nQUIT\" password 2\n", true, "", ""},
      {"LF in the password", "machine b login y password \"p\nQUIT\"\n", true, "", ""},
      {"CR alone", "machine b login y password \"p\rq\"\n", true, "", ""},
      {"NUL, unquoted", std::string("machine b login y password p\0q\n", 31), true, "", ""},
      {"in the default that b gets", "default login \"d\nQUIT\" password 0\n", true, "", ""},
      {"in another machine's entry",
       "machine a login \"x\r\nQUIT\" password 1\nmachine b login y password 2\n", false, "y", "2"},
      {"in the default when b has a machine",
       "machine b login y password 2\ndefault login \"d\nQUIT\" password 0\n", false, "y", "2"},
      {"in an account, which is not sent", "machine b login y account \"a\nb\" password 2\n", false,
       "y", "2"},
      {"a tab is no line break", "machine b login y password \"p\tq\"\n", false, "y", "p\tq"},
  };
  for (const UnsafeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const NetrcEntry entry = FindNetrcEntry(c.text, "b");
    EXPECT_TRUE(entry.found);
    EXPECT_EQ(entry.unsafe, c.unsafe);
    EXPECT_EQ(entry.login, c.login);
    EXPECT_EQ(entry.password, c.password);
  }
}

}  // namespace
