// The client against a server that fails at every byte of its replies. For
// each server operation, and for every byte offset of a realistic reply, the
// server either closes the connection at that offset or stops sending there
// for a moment. A close must end the operation as the client promises (a cut
// list is no list, a cut article keeps its whole lines, a cut header gives no
// subject, a cut status line is the bytes that came); a pause must change
// nothing at all. After a close, the next commands must still run: on the
// dead connection, then after quit on a new one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/escape_key.h"
#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/session.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_server.h"
#include "tests/torture/exchange.h"

namespace {

// The script of one connection: |replies|, with |fault| after |offset| bytes
// of the replies from index |faultFrom| on.
Script Faulty(std::vector<Reply> replies, std::size_t faultFrom, std::size_t offset, Fault fault) {
  std::size_t before = 0;
  for (std::size_t i = 0; i < faultFrom; ++i) before += replies[i].bytes.size();
  return Script{std::move(replies), fault, before + offset};
}

int g_polls = 0;
// A listing that runs away is stopped, so that the test fails instead of hanging.
bool RunawayEscape() { return ++g_polls > 1000; }

class Torture : public ::testing::Test {
 protected:
  void SetUp() override { SetEscapeKeyPoll(RunawayEscape); }
  void TearDown() override {
    StartFreshSession();
    SetEscapeKeyPoll(nullptr);
  }

  // Runs one command line; returns what it printed.
  std::string Run(const std::string& line) {
    g_polls = 0;
    ExecuteCommand(line);
    return m_console.New();
  }

  // The whole exchange of |op| on a new connection, as a well-behaved server
  // answers it.
  void RunWhole(const Operation& op, const std::string& context) {
    // A list read completely before the close is not fetched again.
    if (op.listsOnce) StartFreshSession();
    std::vector<Reply> replies = {kGreeting};
    replies.insert(replies.end(), op.setupReplies.begin(), op.setupReplies.end());
    replies.insert(replies.end(), op.replies.begin(), op.replies.end());
    if (!op.quits) replies.push_back(kBye);
    ScriptedServer server(std::move(replies));
    ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
    for (const std::string& c : op.setupCommands) Run(c);
    EXPECT_EQ(Run(op.command), op.output(Joined(op.replies).size())) << context;
    if (!op.quits) {
      EXPECT_EQ(Run("quit"), "205 bye\n") << context;
    }
  }

  void Torment(const Operation& op, Fault fault) {
    const std::size_t total = Joined(op.replies).size();
    for (std::size_t k = 0; k <= total; ++k) {
      const std::string context = std::string(op.name) +
                                  (fault == Fault::kClose ? ", closed" : ", paused") + " after " +
                                  std::to_string(k) + " of " + std::to_string(total) + " bytes";
      StartFreshSession();
      std::vector<Reply> replies = {kGreeting};
      replies.insert(replies.end(), op.setupReplies.begin(), op.setupReplies.end());
      const std::size_t faultFrom = replies.size();
      replies.insert(replies.end(), op.replies.begin(), op.replies.end());
      if (fault == Fault::kPause && !op.quits) replies.push_back(kBye);
      {
        ScriptedServer server(Faulty(std::move(replies), faultFrom, k, fault));
        ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
        for (const std::string& c : op.setupCommands) Run(c);
        if (fault == Fault::kPause) {
          EXPECT_EQ(Run(op.command), op.output(total)) << context;
          if (!op.quits) {
            EXPECT_EQ(Run("quit"), "205 bye\n") << context;
          }
          continue;
        }
        const std::string printed = Run(op.command);
        EXPECT_EQ(printed, op.output(k)) << context;
        if (op.quits) {
          // Not connected any more: both commands refuse and print the
          // quit's status text again.
          const std::string status = printed.substr(0, printed.size() - 1);
          EXPECT_EQ(Run("group misc.test"), status + "\n") << context;
          EXPECT_EQ(Run("quit"), status + "\n") << context;
        } else {
          // The dead connection goes unnoticed: requests still go out, and
          // nothing comes back.
          EXPECT_EQ(Run("group misc.test"), "\n") << context;
          EXPECT_EQ(g_nntp.GetCurrentGroup().GetName(), "misc.test") << context;
          EXPECT_EQ(Run("quit"), "\n") << context;
        }
      }
      RunWhole(op, context);
      if (::testing::Test::HasFailure()) return;  // one offset's story is enough
    }
  }

  ConsoleCapture m_console;
};

TEST_F(Torture, EveryOperationClosedAtEveryOffset) {
  for (const Operation& op : Operations()) Torment(op, Fault::kClose);
}

TEST_F(Torture, EveryOperationPausedAtEveryOffset) {
  for (const Operation& op : Operations()) Torment(op, Fault::kPause);
}

TEST_F(Torture, LogonClosedOrPausedAtEveryOffset) {
  for (Fault fault : {Fault::kClose, Fault::kPause}) {
    for (std::size_t k = 0; k <= kGreeting.size(); ++k) {
      const std::string context = std::string(fault == Fault::kClose ? "closed" : "paused") +
                                  " after " + std::to_string(k) + " bytes of the greeting";
      StartFreshSession();
      {
        ScriptedServer server(Faulty({kGreeting, kGroupReply, kBye}, 0, k, fault));
        const bool whole = fault == Fault::kPause || k == kGreeting.size();
        const std::string greeting = FirstLine(whole ? kGreeting : kGreeting.substr(0, k));
        // Any greeting that begins with 2 connects, however little of it came.
        const bool connects = !greeting.empty();
        EXPECT_EQ(g_nntp.Logon("127.0.0.1", server.Port()), connects) << context;
        EXPECT_EQ(g_nntp.GetStatus(), connects ? greeting : "Logon Error!") << context;
        if (!connects) {
          EXPECT_EQ(Run("group misc.test"), "Logon Error!\n") << context;
        } else if (fault == Fault::kPause) {
          EXPECT_EQ(Run("group misc.test"), "211 3 1 3 misc.test\n") << context;
          EXPECT_EQ(Run("quit"), "205 bye\n") << context;
        } else {
          EXPECT_EQ(Run("group misc.test"), "\n") << context;
          EXPECT_EQ(Run("quit"), "\n") << context;
        }
      }
      // And the next logon works.
      ScriptedServer server({kGreeting, kGroupReply, kBye});
      EXPECT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
      EXPECT_EQ(Run("group misc.test"), "211 3 1 3 misc.test\n") << context;
      EXPECT_EQ(Run("quit"), "205 bye\n") << context;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
