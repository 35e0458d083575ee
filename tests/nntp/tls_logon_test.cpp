// Logon over TLS against an OpenSSL server with the tests' own certificates:
// a good one gives a connection that speaks TLS and says so; each bad one
// leaves no connection, the status text of a failed connect, the reason for
// the shell to show, nothing sent to the server, and the client free for
// the next logon.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

namespace {

// A session that answers each request line with the next of |replies| (the
// first is the greeting) and keeps the lines in |requests|.
TlsServer::Session Answering(std::vector<std::string> replies,
                             std::shared_ptr<std::string> requests) {
  return [replies, requests](SSL* ssl) {
    if (!WriteAll(ssl, replies[0])) return false;
    char byte;
    for (std::size_t next = 1; next < replies.size() && SSL_read(ssl, &byte, 1) == 1;) {
      *requests += byte;
      if (byte == '\n' && !WriteAll(ssl, replies[next++])) return false;
    }
    return true;
  };
}

class TlsLogon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_certificates = new TrustedTestCa; }
  static void TearDownTestSuite() { delete s_certificates; }

  static TrustedTestCa* s_certificates;
};

TrustedTestCa* TlsLogon::s_certificates = nullptr;

TEST_F(TlsLogon, AGoodCertificateGivesAConnectionOverTls) {
  auto requests = std::make_shared<std::string>();
  TlsServer server(
      s_certificates->Server(Certificate::kGood),
      Answering({"200 news.example ready\r\n", "211 3 1 3 g\r\n", "205 bye.\r\n"}, requests));
  CNNTP nntp;
  ASSERT_TRUE(nntp.LogonTls("localhost", server.Port()));
  EXPECT_TRUE(nntp.UsesTls());
  EXPECT_EQ(nntp.GetTlsRefusal(), CNNTP::TlsRefusal::kNone);
  EXPECT_EQ(nntp.GetStatus(), "200 news.example ready");
  EXPECT_TRUE(nntp.Group("g"));
  EXPECT_EQ(nntp.GetStatus(), "211 3 1 3 g");
  EXPECT_TRUE(nntp.Quit());
  EXPECT_FALSE(nntp.UsesTls());
  const TlsSessionRecord record = server.Record();
  EXPECT_EQ(*requests + record.received, "GROUP g\r\nQUIT\r\n");
  EXPECT_TRUE(record.closeNotify);
}

TEST_F(TlsLogon, EachBadCertificateLeavesNoConnectionAndSaysWhy) {
  const struct {
    Certificate certificate;
    CNNTP::TlsRefusal refusal;
    const char* detail;  // OpenSSL's words
  } cases[] = {
      {Certificate::kUnknownIssuer, CNNTP::TlsRefusal::kUnknownIssuer,
       "self-signed certificate in certificate chain"},
      {Certificate::kSelfSigned, CNNTP::TlsRefusal::kUnknownIssuer, "self-signed certificate"},
      {Certificate::kExpired, CNNTP::TlsRefusal::kExpired, "certificate has expired"},
      {Certificate::kWrongName, CNNTP::TlsRefusal::kWrongName, "hostname mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.certificate));
    TlsServer refused(s_certificates->Server(c.certificate), AnswerLines({"200 x\r\n"}));
    CNNTP nntp;
    EXPECT_FALSE(nntp.LogonTls("localhost", refused.Port()));
    EXPECT_EQ(nntp.GetStatus(), "Connect Error!");
    EXPECT_EQ(nntp.GetTlsRefusal(), c.refusal);
    EXPECT_EQ(nntp.GetTlsDetail(), c.detail);
    EXPECT_FALSE(nntp.UsesTls());
    EXPECT_FALSE(nntp.Group("g"));
    EXPECT_EQ(refused.Record().received, "");

    // The next logon needs no quit, and forgets the refusal.
    TlsServer good(s_certificates->Server(Certificate::kGood),
                   AnswerLines({"200 news.example ready\r\n", "205 bye.\r\n"}));
    EXPECT_TRUE(nntp.LogonTls("localhost", good.Port()));
    EXPECT_EQ(nntp.GetTlsRefusal(), CNNTP::TlsRefusal::kNone);
    EXPECT_TRUE(nntp.Quit());
  }
}

TEST_F(TlsLogon, ASecondLogonWhileConnectedIsRefusedAndKeepsTheFirst) {
  auto requests = std::make_shared<std::string>();
  TlsServer server(s_certificates->Server(Certificate::kGood),
                   Answering({"200 news.example ready\r\n", "205 bye.\r\n"}, requests));
  CNNTP nntp;
  ASSERT_TRUE(nntp.LogonTls("localhost", server.Port()));
  EXPECT_FALSE(nntp.LogonTls("localhost", server.Port()));
  EXPECT_TRUE(nntp.UsesTls());
  EXPECT_TRUE(nntp.Quit());
  EXPECT_EQ(*requests + server.Record().received, "QUIT\r\n");
}

}  // namespace
