// The title window against a server that reads nothing more until the reader
// has taken in every byte it sent, with small socket buffers and
// headers of megabytes among the small ones. The reader has thousands of requests in
// flight; were it to wait until its requests had gone out before reading
// again, both ends would wait for ever.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/console_capture.h"
#include "tests/support/deadline.h"
#include "tests/support/news_articles.h"
#include "tests/support/scripted_escape.h"
#include "tests/support/scripted_server.h"

namespace {

constexpr int kLast = 20000;
// More than the reader's end takes in unread (Linux lets a receive buffer
// grow to 6 MiB, 32 MiB on some systems), so that the server cannot send it all before the reader
// reads.
constexpr std::size_t kLongHeaderBytes = 48u << 20;

bool IsLong(int n) { return n == 1500; }

// The header of article |n|, with kLongHeaderBytes of filler lines after its status
// line when it is a long one, made while it goes out.
Reply Head(int n) {
  struct State {
    std::string head;
    std::size_t statusEnd;
    std::size_t fillers;  // filler lines still to send
    int stage = 0;        // 0: the status line, 1: the fillers, 2: the rest, 3: done
  };
  auto state = std::make_shared<State>();
  state->head = HeadReply(n, "s" + std::to_string(n));
  state->statusEnd = state->head.find('\n') + 1;
  state->fillers = IsLong(n) ? kLongHeaderBytes / 80 : 0;
  return Reply(ReplyGenerator([state](char* buf, std::size_t capacity) -> std::size_t {
    static const std::string kFiller = "X-Filler: " + std::string(68, 'f') + "\r\n";
    std::string piece;
    if (state->stage == 0) {
      piece = state->head.substr(0, state->statusEnd);
      state->stage = 1;
    }
    while (state->stage == 1 && state->fillers > 0 && piece.size() + kFiller.size() <= capacity) {
      piece += kFiller;
      --state->fillers;
    }
    if (state->stage == 1 && state->fillers == 0 &&
        piece.size() + state->head.size() - state->statusEnd <= capacity) {
      piece += state->head.substr(state->statusEnd);
      state->stage = 3;
    }
    std::copy(piece.begin(), piece.end(), buf);
    return piece.size();
  }));
}

// Makes the send buffer of the reader's socket to |port| small, so that the
// requests in flight cannot all wait in it: the reader's own socket is the
// one of this process whose peer is |port|. (Its receive buffer is left as
// it is: made smaller once connected, it stalls the stream.)
bool ShrinkReaderSendBuffer(unsigned short port) {
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
      continue;
    }
    const int bytes = 4096;
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
  }
  return false;
}

TEST(UnreadReplies, AServerThatReadsOnlyOnceItsRepliesAreTakenInNeverHoldsTheListingUp) {
  Script script;
  script.replies = {"200 ready\r\n"};
  auto current = std::make_shared<int>(0);
  script.answer = [current](const std::string& request) -> Reply {
    if (request == "GROUP g") return "211 20000 1 20000 g\r\n";
    if (request == "QUIT") return "205 bye.\r\n";
    if (request == "HEAD") return Head(*current);
    *current = std::stoi(request.substr(5));
    return StatReply(*current);
  };
  script.readsWhileSending = false;
  script.readsOnceAllIsTaken = true;
  script.socketBuffer = 4096;
  ScriptedServer server(script);
  ScriptedEscape escape;
  ConsoleCapture console;
  {
    const Deadline deadline(std::chrono::seconds(120), "titles against a server that reads late");
    ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
    ASSERT_TRUE(ShrinkReaderSendBuffer(server.Port()));
    ExecuteCommand("group g");
    ExecuteCommand("titles");
    ExecuteCommand("quit");
  }
  std::string listing, requests;
  for (int n = 1; n <= kLast; ++n) {
    listing += std::to_string(n) + "  s" + std::to_string(n) + "\n";
    requests += "STAT " + std::to_string(n) + "\r\nHEAD\r\n";
  }
  EXPECT_EQ(console.Text(), "211 20000 1 20000 g\n" + listing + "205 bye\n");
  EXPECT_EQ(server.Received(), "GROUP g\r\n" + requests + "QUIT\r\n");
  EXPECT_EQ(escape.Polls(), kLast);
}

}  // namespace
