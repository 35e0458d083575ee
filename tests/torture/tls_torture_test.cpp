// The reader over TLS against a server whose bytes stop at every offset:
// each byte of the handshake, of the tickets after it, of the greeting's
// record and of a reply's record. A logon cut inside the handshake fails
// with the handshake's reason and sends nothing; one cut after it ends as a
// plain connection that closes at that point: "Logon Error!" while the
// greeting is incomplete, a shortened reply after it, said to be lost, and
// a reconnection that the relay refuses. Nothing hangs, and the next logon
// works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/session.h"
#include "tests/support/console_capture.h"
#include "tests/support/console_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

namespace {

const std::string kGreeting = "200 news ready\r\n";
const std::string kTitleReplies = "223 1 <m@x> ok\r\n221 1 <m@x>\r\nSubject: hello\r\n.\r\n";
const std::string kBye = "205 bye.\r\n";

class TlsTorture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_certificates = new TrustedTestCa; }
  static void TearDownTestSuite() { delete s_certificates; }
  void TearDown() override { StartFreshSession(); }

  std::string Run(const std::string& line) {
    ExecuteCommand(line);
    return m_console.New();
  }
  static std::string Logon(unsigned short port) {
    return "logon nntps://127.0.0.1:" + std::to_string(port);
  }

  static TrustedTestCa* s_certificates;
  ConsoleCapture m_console;
};

TrustedTestCa* TlsTorture::s_certificates = nullptr;

enum class Stage { kHandshake, kGreeting, kConnected };

TEST_F(TlsTorture, AServerThatStopsAtAnyByteIsHandledAsAPlainOneThatCloses) {
  TlsServer server(s_certificates->Server(Certificate::kGood), [](SSL* ssl) {
    return WriteAll(ssl, kGreeting) && WriteAll(ssl, kTitleReplies + kBye);
  });
  // The whole stream once, through a relay that cuts nothing, to learn its
  // length.
  std::size_t total;
  {
    CuttingRelay relay(server.Port(), std::size_t(1) << 30);
    ASSERT_EQ(Run(Logon(relay.Port())), "200 news ready\n");
    ASSERT_EQ(Run("title 1"), " hello\n");
    ASSERT_EQ(Run("quit"), "205 bye\n");
    total = relay.Passed();
  }
  ASSERT_GT(total, 500u);
  // The stages come in order along the stream. A signature's length varies
  // by a byte or two from one handshake to the next, so a cut near a
  // boundary may fall on either side of it.
  constexpr std::size_t kJitter = 4;
  std::size_t lastHandshakeCut = 0;
  std::size_t firstGreetingCut = 0;
  std::size_t firstConnectedCut = 0;
  Stage last = Stage::kHandshake;
  for (std::size_t cut = 0; cut < total; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(total) + " bytes");
    CuttingRelay relay(server.Port(), cut);
    const std::string logon = Run(Logon(relay.Port()));
    Stage stage;
    if (logon == "Logon Error!\n") {
      stage = Stage::kGreeting;
    } else if (logon == "200 news ready\n") {
      stage = Stage::kConnected;
      if (firstConnectedCut == 0) firstConnectedCut = cut;
      const std::string title = Run("title 1");
      // A reply cut short: the subject is whole only with the whole record.
      // Cut, the connection is lost, and the relay refuses the reconnection.
      // A cut after the whole reply can still meet the HEAD's send: the
      // subject is whole, and the loss is said.
      const std::string lost = LostLines("Connect Error!");
      EXPECT_TRUE(title == lost + "\n" || title == lost + "223 1 <m@x> ok\n" ||
                  title == lost + " hello\n" || title == " hello\n")
          << title;
      Run("quit");
    } else {
      stage = Stage::kHandshake;
      EXPECT_EQ(logon.compare(0, 17, "Connect Error!\nTL"), 0) << logon;
      EXPECT_NE(logon.find("\x83\x6E\x83\x93\x83\x68\x83\x56\x83\x46\x83\x43\x83\x4E"),
                std::string::npos)
          << "not the handshake's reason: " << logon;
    }
    // A later stage never comes before an earlier one.
    if (stage == Stage::kHandshake) lastHandshakeCut = cut;
    if (stage == Stage::kGreeting && firstGreetingCut == 0) firstGreetingCut = cut;
    last = stage;
    // Not connected: a command refuses and shows the logon's status again.
    if (stage != Stage::kConnected) {
      EXPECT_EQ(Run("group g"), logon.substr(0, logon.find('\n') + 1));
    }
    StartFreshSession();
    m_console.New();
  }
  EXPECT_EQ(last, Stage::kConnected);
  ASSERT_GT(firstGreetingCut, 0u);
  ASSERT_GT(firstConnectedCut, 0u);
  EXPECT_LT(lastHandshakeCut, firstGreetingCut + kJitter);
  EXPECT_LT(firstGreetingCut, firstConnectedCut);
  // Afterwards a whole exchange still works.
  CuttingRelay relay(server.Port(), std::size_t(1) << 30);
  EXPECT_EQ(Run(Logon(relay.Port())), "200 news ready\n");
  EXPECT_EQ(Run("title 1"), " hello\n");
}

}  // namespace
