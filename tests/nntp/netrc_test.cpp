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
  // The rows fix which entry wins. Of two entries for b the first counts, so the password is 2 and
  // not 3. A default entry serves a host that no machine names, and gives way to a matching
  // machine even when it stands first.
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
      {"default for the others", "machine a login x password 1\ndefault login d password 0\n", "b",
       true, "d", "0"},
      {"machine before default", "default login d password 0\nmachine b login y password 2\n", "b",
       true, "y", "2"},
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
  };
  for (const Case& c : cases) {
    // Names the row in the failures below, which do not stop the loop, so one run reports every
    // row that breaks.
    SCOPED_TRACE(c.what);
    const NetrcEntry entry = FindNetrcEntry(c.text, c.host);
    EXPECT_EQ(entry.found, c.found);
    EXPECT_EQ(entry.login, c.login);
    EXPECT_EQ(entry.password, c.password);
  }
}

}  // namespace
