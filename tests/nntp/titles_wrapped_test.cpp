// The bound on the request bytes in flight in the title listings, at its
// edge. The client's send and recv are wrapped at link time (-Wl,--wrap):
// recv hands over one byte a call, so that the bytes received are the bytes
// read, and every send records how many request bytes have gone out whose
// articles' replies have not all been read. 50 ms away, through the delay
// relay, the window grows until the bound holds it.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/delay_relay.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/console_capture.h"
#include "tests/support/news_articles.h"
#include "tests/support/scripted_server.h"

namespace {

// The bound of the reader's request bytes in flight.
constexpr std::size_t kBound = 8 * 1024;

// Articles 10000 to 19999: every request and reply of an article has the
// same length.
constexpr int kFirst = 10000;
constexpr int kLast = 19999;
const std::string kGreeting = "200 ready\r\n";
const std::string kGroupReply = "211 10000 10000 19999 g\r\n";
constexpr std::size_t kRequestBytes = sizeof "STAT 10000\r\nHEAD\r\n" - 1;

std::string Subject(int n) { return "s" + std::to_string(n); }
const std::size_t kReplyBytes =
    StatReply(kFirst).size() + HeadReply(kFirst, Subject(kFirst)).size();

std::thread::id g_client;
bool g_listing = false;
std::size_t g_sent = 0;      // request bytes of the listing sent
std::size_t g_received = 0;  // bytes received by the client since its logon
std::size_t g_mostInFlight = 0;

}  // namespace

extern "C" {

ssize_t __real_send(int fd, const void* buf, size_t len, int flags);
ssize_t __real_recv(int fd, void* buf, size_t len, int flags);

ssize_t __wrap_send(int fd, const void* buf, size_t len, int flags) {
  ssize_t n = __real_send(fd, buf, len, flags);
  if (std::this_thread::get_id() == g_client && g_listing && n > 0) {
    g_sent += static_cast<std::size_t>(n);
    const std::size_t before = kGreeting.size() + kGroupReply.size();
    const std::size_t read = (g_received > before ? g_received - before : 0) / kReplyBytes;
    g_mostInFlight = std::max(g_mostInFlight, g_sent - read * kRequestBytes);
  }
  return n;
}

ssize_t __wrap_recv(int fd, void* buf, size_t len, int flags) {
  if (std::this_thread::get_id() != g_client) return __real_recv(fd, buf, len, flags);
  ssize_t n = __real_recv(fd, buf, len > 1 ? 1 : len, flags);
  if (n > 0) g_received += static_cast<std::size_t>(n);
  return n;
}

}  // extern "C"

namespace {

TEST(TitleBound, TheRequestsInFlightReachTheBoundAndNeverPassIt) {
  g_client = std::this_thread::get_id();
  Script script;
  script.replies = {kGreeting, kGroupReply};
  script.answer = [](const std::string& request) -> Reply {
    static int selected = 0;
    if (request.compare(0, 5, "STAT ") == 0) {
      selected = std::atoi(request.c_str() + 5);
      return StatReply(selected);
    }
    if (request == "HEAD") return HeadReply(selected, Subject(selected));
    return "205 bye.\r\n";
  };
  ScriptedServer server(script);
  DelayRelay relay({0x7f000001, 0}, {0x7f000001, server.Port()}, std::chrono::milliseconds(25));
  ConsoleCapture console;
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", relay.Port()));
  ExecuteCommand("group g");
  g_listing = true;
  ExecuteCommand("titles");
  g_listing = false;
  ExecuteCommand("quit");
  EXPECT_EQ(g_sent, (kLast - kFirst + 1) * kRequestBytes);
  // Within one article's requests of the bound, and not past it.
  EXPECT_LE(g_mostInFlight, kBound);
  EXPECT_GT(g_mostInFlight, kBound - kRequestBytes);
  std::string listing;
  for (int n = kFirst; n <= kLast; ++n)
    listing += std::to_string(n) + "  s" + std::to_string(n) + "\n";
  EXPECT_EQ(console.Text(), "211 10000 10000 19999 g\n" + listing + "205 bye\n");
}

}  // namespace
