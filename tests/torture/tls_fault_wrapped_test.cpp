// SSL_read and SSL_write failing, each call in turn, under a whole session
// over TLS (logon, group, titles, article, quit). The calls are wrapped at
// link time; only the test's own thread's calls count, never the TLS test
// server's. A failing call breaks the connection for good, as a reset
// would: the command ends with what had come, the next commands run on the
// dead connection without waiting, quit ends it, and a new logon works.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/session.h"
#include "tests/support/console_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

extern "C" {
int __real_SSL_read(SSL* ssl, void* buf, int num);
int __real_SSL_write(SSL* ssl, const void* buf, int num);
}

namespace {

enum class Call { kRead, kWrite };

struct Faults {
  std::thread::id client;
  bool armed = false;
  Call call = Call::kRead;
  int failAt = 0;
  int calls[2] = {};
  bool struck = false;
};
Faults g_faults;

// Whether this call of the client's thread is the one to fail.
bool Strikes(Call call) {
  if (!g_faults.armed || std::this_thread::get_id() != g_faults.client) return false;
  const int n = ++g_faults.calls[static_cast<int>(call)];
  if (call != g_faults.call || n != g_faults.failAt) return false;
  g_faults.struck = true;
  return true;
}

}  // namespace

namespace {

// A fatal failure as OpenSSL reports one: -1 with an error of its own on
// the queue (a record that fails its check), which SSL_get_error then
// reports as SSL_ERROR_SSL.
int Fail() {
  ERR_raise(ERR_LIB_SSL, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
  return -1;
}

}  // namespace

// Only the reads that deliver bytes count, one for each record the server
// wrote, so that the k-th is the same record in every run; how many reads
// find nothing yet depends on timing. The failing one loses its record.
extern "C" int __wrap_SSL_read(SSL* ssl, void* buf, int num) {
  const int n = __real_SSL_read(ssl, buf, num);
  return n > 0 && Strikes(Call::kRead) ? Fail() : n;
}

extern "C" int __wrap_SSL_write(SSL* ssl, const void* buf, int num) {
  return Strikes(Call::kWrite) ? Fail() : __real_SSL_write(ssl, buf, num);
}

namespace {

// The replies of the session, one for each request in turn.
const std::vector<std::string> kReplies = {
    "200 news ready\r\n",
    "211 2 1 2 g\r\n",
    "223 1 <a@x> ok\r\n",
    "221 1 <a@x>\r\nSubject: one\r\n.\r\n",
    "223 2 <b@x> ok\r\n",
    "221 2 <b@x>\r\nSubject: two\r\n.\r\n",
    "220 1 <a@x>\r\nSubject: one\r\n\r\nbody\r\n.\r\n",
    "205 bye.\r\n",
};

const char* const kSession[] = {"group g", "titles", "article 1", "quit"};

class TlsFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_certificates = new TrustedTestCa; }
  static void TearDownTestSuite() { delete s_certificates; }
  void SetUp() override { g_faults = Faults{std::this_thread::get_id()}; }
  void TearDown() override {
    g_faults.armed = false;
    StartFreshSession();
  }

  std::string Run(const std::string& line) {
    ExecuteCommand(line);
    return m_console.New();
  }

  // One whole session; returns what it printed.
  std::string Session(unsigned short port) {
    std::string printed = Run("logon nntps://127.0.0.1:" + std::to_string(port));
    for (const char* command : kSession) printed += Run(command);
    return printed;
  }

  static TrustedTestCa* s_certificates;
  ConsoleCapture m_console;
};

TrustedTestCa* TlsFaults::s_certificates = nullptr;

TEST_F(TlsFaults, EachFailingReadOrWriteBreaksTheConnectionAndNothingElse) {
  TlsServer server(s_certificates->Server(Certificate::kGood), AnswerLines(kReplies));
  g_faults.armed = true;
  g_faults.failAt = -1;
  const std::string whole = Session(server.Port());
  ASSERT_EQ(
      whole,
      "200 news ready\n211 2 1 2 g\n1  one\n2  two\nSubject: one\r\n\r\nbody\r\n.\r\n\n205 bye\n");
  const int counts[2] = {g_faults.calls[0], g_faults.calls[1]};
  ASSERT_GT(counts[0], 3);
  ASSERT_GT(counts[1], 3);
  for (Call call : {Call::kRead, Call::kWrite}) {
    for (int at = 1; at <= counts[static_cast<int>(call)]; ++at) {
      SCOPED_TRACE(std::string(call == Call::kRead ? "SSL_read" : "SSL_write") + " call " +
                   std::to_string(at));
      g_faults = Faults{std::this_thread::get_id(), true, call, at};
      const std::string printed = Session(server.Port());
      EXPECT_TRUE(g_faults.struck);
      EXPECT_NE(printed, whole);
      g_faults.armed = false;
      StartFreshSession();
      m_console.New();
      // The next logon, on a new connection, works whole.
      EXPECT_EQ(Session(server.Port()), whole);
      StartFreshSession();
      m_console.New();
    }
  }
}

}  // namespace
