// The login from the netrc file, where no person can be asked: what goes to
// the server for an entry with and without a password, and the process
// kept out of core dumps from then on. (The questions at the terminal are
// tests/e2e/test_login.py.)
#include "shell/login.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/globals.h"
#include "shell/messages.h"
#include "shell/session.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

class NetrcLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* saved = std::getenv("NETRC");
    m_hadNetrc = saved != nullptr;
    if (m_hadNetrc) m_savedNetrc = saved;
    setenv("NETRC", m_files.Path("netrc").c_str(), 1);
  }
  void TearDown() override {
    StartFreshSession();
    if (m_hadNetrc) {
      setenv("NETRC", m_savedNetrc.c_str(), 1);
    } else {
      unsetenv("NETRC");
    }
  }

  void WriteNetrc(const std::string& text) {
    m_files.Write("netrc", text);
    chmod(m_files.Path("netrc").c_str(), 0600);
  }

  TempFolder m_files;
  ConsoleCapture m_console;
  bool m_hadNetrc = false;
  std::string m_savedNetrc;
};

TEST_F(NetrcLogin, WhatGoesOutForAnEntryWithAndWithoutAPassword) {
  struct Case {
    const char* netrc;
    std::vector<Reply> replies;  // to AUTHINFO USER and what follows
    std::string shown;
    std::string sent;
  };
  const std::string inClear = std::string(messages::kPasswordInClear) + "\n";
  const Case cases[] = {
      // No password: the user name only, and the server's word on it.
      {"machine 127.0.0.1 login alice\n",
       {"381 PASS required\r\n"},
       "381 PASS required\n",
       "AUTHINFO USER alice\r\n"},
      {"default login alice\n",
       {"381 PASS required\r\n"},
       "381 PASS required\n",
       "AUTHINFO USER alice\r\n"},
      {"machine 127.0.0.1 login alice\n",
       {"281 Ok\r\n"},
       "281 Ok\n" + std::string(messages::kLoggedIn) + "\n",
       "AUTHINFO USER alice\r\n"},
      // A password goes after the warning, when the server asks for it.
      {"machine 127.0.0.1 login alice password s3cret\n",
       {"381 PASS required\r\n", "281 Ok\r\n"},
       inClear + "281 Ok\n" + messages::kLoggedIn + "\n",
       "AUTHINFO USER alice\r\nAUTHINFO PASS s3cret\r\n"},
      // A quoted user name goes whole; an account is never sent.
      {"machine 127.0.0.1 login \"al ice\" password pw1\n",
       {"381 PASS required\r\n", "281 Ok\r\n"},
       inClear + "281 Ok\n" + messages::kLoggedIn + "\n",
       "AUTHINFO USER al ice\r\nAUTHINFO PASS pw1\r\n"},
      {"machine 127.0.0.1 login alice password pw1 account acc\n",
       {"381 PASS required\r\n", "281 Ok\r\n"},
       inClear + "281 Ok\n" + messages::kLoggedIn + "\n",
       "AUTHINFO USER alice\r\nAUTHINFO PASS pw1\r\n"},
      // A password without a user name is no login.
      {"machine 127.0.0.1 password pw1\n", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.netrc);
    WriteNetrc(c.netrc);
    std::vector<Reply> replies = {"200 ready\r\n"};
    replies.insert(replies.end(), c.replies.begin(), c.replies.end());
    replies.push_back("205 bye\r\n");
    // Closing after its replies: an exchange that goes wrong ends there.
    ScriptedServer server(ClosingAfter(replies));
    ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
    m_console.New();
    LogInFromNetrc("127.0.0.1");
    EXPECT_EQ(m_console.New(), c.shown);
    g_nntp.Quit();
    EXPECT_EQ(server.Received(), c.sent + "QUIT\r\n");
  }
}

// A file of another owner is refused whatever its mode: only root can read
// one of mode 600, and only root can make one.
TEST_F(NetrcLogin, AFileOfAnotherOwnerIsRefusedWithItsLineAndNothingIsSent) {
  WriteNetrc("machine 127.0.0.1 login alice password s3cret\n");
  const std::string path = m_files.Path("netrc");
  if (chown(path.c_str(), getuid() + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "the netrc file cannot be given another owner (only root can chown): "
                 << std::strerror(errno);
  ScriptedServer server(ClosingAfter({"200 ready\r\n", "205 bye\r\n"}));
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
  m_console.New();
  LogInFromNetrc("127.0.0.1");
  EXPECT_EQ(m_console.New(), messages::kNetrcRefused + path + "\n");
  g_nntp.Quit();
  EXPECT_EQ(server.Received(), "QUIT\r\n");
}

TEST_F(NetrcLogin, FromTheReadingOfTheNetrcOnTheProcessMakesNoCoreDump) {
#ifdef __linux__
  ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
#endif
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  core.rlim_cur = core.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
  const bool couldDump = core.rlim_cur != 0;
  // Whether or not the file is there: reading it may give a secret.
  LogInFromNetrc("127.0.0.1");
#ifdef __linux__
  EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
#endif
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  EXPECT_EQ(core.rlim_max, 0u);
  if (!couldDump) GTEST_LOG_(INFO) << "core dumps were off before; only the flag was tried";
}

}  // namespace
