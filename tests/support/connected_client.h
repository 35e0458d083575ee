// A CNNTP of the test's own, connected to a scripted server that plays a
// test's replies after the greeting; what the server received is read once
// the client has quit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/scripted_server.h"

inline const std::string kNewsGreeting = "200 news.example ready\r\n";
inline const std::string kNewsBye = "205 bye.\r\n";

// What the server does after the replies of a test.
enum class Then {
  kAnswerQuit,  // answers the client's final QUIT
  kClose,       // closes the connection
};

// What a news server plays: the greeting, |replies|, then the answer to
// the client's final QUIT or the close.
inline Script NewsServerScript(std::vector<Reply> replies, Then then = Then::kAnswerQuit) {
  replies.insert(replies.begin(), kNewsGreeting);
  if (then == Then::kClose) return ClosingAfter(std::move(replies));
  replies.push_back(kNewsBye);
  return Script{std::move(replies)};
}

// Whether the client asks for the server's extensions at the logon, so that
// the logon reads CAPABILITIES (the server's first reply after the greeting).
enum class Extensions { kOff, kOn };

class Connected {
 public:
  explicit Connected(std::vector<Reply> replies, Then then = Then::kAnswerQuit,
                     Extensions extensions = Extensions::kOff)
      : server(NewsServerScript(std::move(replies), then)) {
    if (extensions == Extensions::kOn) nntp.UseExtensions(true, false);
    EXPECT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  }
  // The requests the server received, after the client has quit.
  std::string Requests() {
    nntp.Quit();
    return server.Received();
  }

  ScriptedServer server;
  CNNTP nntp;
};
