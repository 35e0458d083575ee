// A realistic exchange with a news server, shared by the tests that make
// the server or the client fail at every step of it: the replies, the
// operations that drive them through the interpreter, the console output
// each operation must give when the connection ends after a given number of
// bytes of its replies, and what the next commands must give.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/console_capture.h"
#include "tests/support/scripted_server.h"

extern const std::string kGreeting;
extern const std::string kBye;
extern const std::string kGroupReply;

// One server operation driven through the interpreter.
struct Operation {
  const char* name;
  std::vector<std::string> setupReplies;  // answered before the fault region
  std::vector<std::string> setupCommands;
  std::vector<std::string> replies;  // the fault region
  std::string command;
  bool quits;
  bool listsOnce;  // fetches only while no list was read completely
  // The console output of the command when the connection ends after
  // |prefix| bytes of |replies|; prefix == total size is the whole exchange.
  std::function<std::string(std::size_t prefix)> output;
  // A title listing: it prints each article as it comes, so a listing cut
  // by the close shows what came before the lines of the loss.
  bool listing = false;
  // How a well-behaved server answers each request of the exchange by what
  // it asks for, as after a reconnection, whatever came before.
  std::function<Reply(const std::string& request)> answer{};
};

std::vector<Operation> Operations();

std::string Joined(const std::vector<std::string>& parts);

// A line as a reader ends it when the connection closes: the bytes before
// the first LF (all of them without one), less one trailing CR.
std::string FirstLine(const std::string& text);

// The tests that run the exchange through the interpreter: the console
// captured, a listing that runs away stopped, a fresh session after each.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one command line; returns what it printed.
  std::string Run(const std::string& line);
  // What the console showed since the last call.
  std::string Printed() { return m_console.New(); }

  // The replies of a connection for |op|: the greeting, the setup replies,
  // the fault region, and with |withBye| the reply to a final QUIT (unless
  // the operation is the quit).
  static std::vector<Reply> Replies(const Operation& op, bool withBye);
  // The whole exchange of |op| on a new connection, as a well-behaved server
  // answers it.
  void RunWhole(const Operation& op, const std::string& context);
  // The next commands after the connection broke while |op|'s command ran
  // and printed |printed|, and did not come back (or, for a quit, was
  // ended by it).
  void ExpectDeadConnection(const Operation& op, const std::string& printed,
                            const std::string& context);
  // |first| on the first connection; every reconnection meets a
  // well-behaved server that answers |op|'s requests by what they ask for.
  static Script Reconnectable(Script first, const Operation& op);
  // The output of |op|'s command when the connection ends after |prefix|
  // bytes of its replies: the reconnection works, and the command runs
  // again (a listing goes on from the article it cut).
  static std::string ReconnectedOutput(const Operation& op, std::size_t prefix);
  // The same when the reconnection fails.
  static std::string LostOutput(const Operation& op, std::size_t prefix);
  // The next commands after a logon that |connected| or not, on a
  // connection that then broke or not, and when it broke, whose
  // reconnection |comesBack| or fails.
  void ExpectAfterLogon(bool connected, bool broken, bool comesBack, const std::string& context);
  // A new logon to a well-behaved server, a group and a quit work.
  void ExpectTheNextLogonWorks(const std::string& context);

  ConsoleCapture m_console;
};
