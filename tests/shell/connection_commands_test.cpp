// logon and quit through the interpreter: the status line each prints, the
// line that says why a TLS connection was refused, and the netrc login that
// follows a logon; with the console captured and a home folder of the
// test's own, so that no netrc file of the machine is read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/messages.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

namespace {

// Keeps an environment variable as it was, whatever the test does to it.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : m_name(name) {
    const char* value = std::getenv(name);
    m_had = value != nullptr;
    if (m_had) m_value = value;
  }
  ~SavedVariable() {
    if (m_had)
      setenv(m_name, m_value.c_str(), 1);
    else
      unsetenv(m_name);
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* m_name;
  bool m_had = false;
  std::string m_value;
};

class ConnectionCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_certificates = new TrustedTestCa; }
  static void TearDownTestSuite() { delete s_certificates; }

  void SetUp() override {
    setenv("HOME", m_home.Name().c_str(), 1);
    unsetenv("NETRC");
    g_nntp.Reset();
  }
  void TearDown() override { g_nntp.Reset(); }

  static std::string Address(unsigned short port) {
    return "news://127.0.0.1:" + std::to_string(port);
  }

  static TrustedTestCa* s_certificates;
  SavedVariable m_savedHome{"HOME"};
  SavedVariable m_savedNetrc{"NETRC"};
  TempFolder m_home;
  ConsoleCapture m_console;
};

TrustedTestCa* ConnectionCommands::s_certificates = nullptr;

TEST_F(ConnectionCommands, LogonPrintsTheGreetingAndQuitTheReplyUpToItsPeriod) {
  ScriptedServer server({"200 news.example ready\r\n", "205 closing. Goodbye.\r\n"});
  ExecuteCommand("logon " + Address(server.Port()));
  ExecuteCommand("quit ignored");
  EXPECT_EQ(m_console.Text(), "200 news.example ready\n205 closing\n");
  EXPECT_EQ(server.Received(), "QUIT\r\n");
}

TEST_F(ConnectionCommands, FailedLogonsPrintTheirStatusAndASecondLogonKeepsTheFirst) {
  RefusingPort refusing;
  ExecuteCommand("logon " + Address(refusing.Number()));
  ExecuteCommand("logon no-such-host.invalid");
  ScriptedServer refusal({"502 access denied\r\n"});
  ExecuteCommand("logon " + Address(refusal.Port()));
  EXPECT_EQ(m_console.New(), "Connect Error!\nConnect Error!\nLogon Error!\n");
  // Without a connection quit changes nothing and shows the last status.
  ExecuteCommand("quit");
  EXPECT_EQ(m_console.New(), "Logon Error!\n");

  ScriptedServer first({"200 first\r\n", "205 bye\r\n"});
  ScriptedServer second({"200 second\r\n", "205 bye\r\n"});
  ExecuteCommand("logon " + Address(first.Port()));
  ExecuteCommand("logon " + Address(second.Port()));
  ExecuteCommand("quit");
  EXPECT_EQ(m_console.New(), "200 first\n200 first\n205 bye\r\n\n");
  EXPECT_EQ(first.Received(), "QUIT\r\n");
  EXPECT_EQ(second.Stop(), 0);
}

TEST_F(ConnectionCommands, AnAddressWithUserInfoIsRefusedWithoutConnecting) {
  ScriptedServer server({"200 news.example ready\r\n", "205 bye\r\n"});
  const std::string port = std::to_string(server.Port());
  for (const std::string& address : {"nntp://alice:PW@127.0.0.1:" + port, "alice@127.0.0.1:" + port,
                                     std::string("nntps://a@b@127.0.0.1")}) {
    ExecuteCommand("logon " + address);
    EXPECT_EQ(m_console.New(), std::string(messages::kUserInfoRefused) + "\n") << address;
  }
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ConnectionCommands, ATlsRefusalIsFollowedByItsReasonAndTheLibrarysDetail) {
  const struct {
    Certificate certificate;
    const char* host;
    const char* reason;
    const char* detail;  // OpenSSL's words
  } cases[] = {
      {Certificate::kUnknownIssuer, "localhost", messages::kTlsUnknownIssuer,
       "self-signed certificate in certificate chain"},
      {Certificate::kSelfSigned, "localhost", messages::kTlsUnknownIssuer,
       "self-signed certificate"},
      {Certificate::kExpired, "localhost", messages::kTlsExpired, "certificate has expired"},
      {Certificate::kWrongName, "localhost", messages::kTlsWrongName, "hostname mismatch"},
      {Certificate::kWrongName, "127.0.0.1", messages::kTlsWrongName, "IP address mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(static_cast<int>(c.certificate)));
    TlsServer server(s_certificates->Server(c.certificate), AnswerLines({"200 x\r\n"}));
    ExecuteCommand("logon nntps://" + std::string(c.host) + ":" + std::to_string(server.Port()));
    EXPECT_EQ(m_console.New(),
              "Connect Error!\n" + std::string(c.reason) + " (" + c.detail + ")\n");
  }
  // A server that speaks no TLS fails the handshake.
  ScriptedServer plain({"200 plain\r\n"});
  ExecuteCommand("logon nntps://localhost:" + std::to_string(plain.Port()));
  EXPECT_EQ(m_console.New(), "Connect Error!\n" + std::string(messages::kTlsHandshake) + " (" +
                                 g_nntp.GetTlsDetail() + ")\n");
  // A plain connection that fails has no reason line.
  RefusingPort refusing;
  ExecuteCommand("logon " + Address(refusing.Number()));
  EXPECT_EQ(m_console.New(), "Connect Error!\n");
}

TEST_F(ConnectionCommands, ALogonLogsInWithTheNetrcEntryOfTheHostAsTyped) {
  m_home.Write(".netrc",
               "machine 127.0.0.1 login reader password secret\n"
               "machine other login x password y\n");
  ASSERT_EQ(::chmod(m_home.Path(".netrc").c_str(), 0600), 0);
  ScriptedServer server({"200 ready\r\n", "381 password\r\n", "281 ok\r\n", "205 bye.\r\n"});
  ExecuteCommand("logon " + Address(server.Port()));
  ExecuteCommand("quit");
  EXPECT_EQ(m_console.Text().compare(0, 10, "200 ready\n"), 0) << m_console.Text();
  EXPECT_EQ(m_console.Text().find("secret"), std::string::npos);
  EXPECT_EQ(server.Received(), "AUTHINFO USER reader\r\nAUTHINFO PASS secret\r\nQUIT\r\n");
}

}  // namespace
