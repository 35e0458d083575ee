// The client against a server that fails at every byte of its replies. For
// each server operation, and for every byte offset of a realistic reply, the
// server either closes the connection at that offset or stops sending there
// for a moment. A close must end the operation as the client promises (a cut
// list is no list, a cut article keeps its whole lines, a cut header gives no
// subject, a cut status line is the bytes that came); a pause must change
// nothing at all. After a close the reader notices, reconnects to a server
// that then behaves, and runs the command once more (a listing goes on from
// the article it cut): every line is shown once, and the next commands read
// their own replies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/globals.h"
#include "shell/session.h"
#include "tests/support/console_text.h"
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

class Torture : public ExchangeTest {
 protected:
  void Torment(const Operation& op, Fault fault) {
    const std::size_t total = Joined(op.replies).size();
    for (std::size_t k = 0; k <= total; ++k) {
      const std::string context = std::string(op.name) +
                                  (fault == Fault::kClose ? ", closed" : ", paused") + " after " +
                                  std::to_string(k) + " of " + std::to_string(total) + " bytes";
      StartFreshSession();
      {
        const std::size_t faultFrom = 1 + op.setupReplies.size();
        ScriptedServer server(
            Reconnectable(Faulty(Replies(op, fault == Fault::kPause), faultFrom, k, fault), op));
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
        if (op.quits) {
          EXPECT_EQ(printed, op.output(k)) << context;
          ExpectDeadConnection(op, printed, context);
          continue;
        }
        // Cut short, the command runs again on a new connection, each of
        // its lines shown once; a whole reply needs none. Either way the
        // next commands read their own replies.
        EXPECT_EQ(printed, k == total ? op.output(total) : ReconnectedOutput(op, k)) << context;
        EXPECT_EQ(Run("group misc.test"),
                  (k == total ? ReconnectedLines() : "") + "211 3 1 3 misc.test\n")
            << context;
        EXPECT_EQ(Run("quit"), "205 bye\n") << context;
      }
      RunWhole(op, context);
      if (::testing::Test::HasFailure()) return;  // one offset's story is enough
    }
  }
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
        ScriptedServer server(Reconnectable(Faulty({kGreeting, kGroupReply, kBye}, 0, k, fault),
                                            Operations().front()));
        const bool whole = fault == Fault::kPause || k == kGreeting.size();
        const std::string greeting = FirstLine(whole ? kGreeting : kGreeting.substr(0, k));
        // Any greeting that begins with 2 connects, however little of it came.
        const bool connects = !greeting.empty();
        EXPECT_EQ(g_nntp.Logon("127.0.0.1", server.Port()), connects) << context;
        EXPECT_EQ(g_nntp.GetStatus(), connects ? greeting : "Logon Error!") << context;
        ExpectAfterLogon(connects, fault == Fault::kClose, true, context);
      }
      ExpectTheNextLogonWorks(context);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
