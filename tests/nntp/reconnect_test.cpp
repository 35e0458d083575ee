// The connection's state and the reconnection of CNNTP: TLS again over TLS
// after a close without close_notify, the accepted login sent again and the
// group selected again, the status text of the lost command kept, a login
// forgotten at quit, and a failed reconnection that leaves no connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/deflate_stream.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

namespace {

using State = CNNTP::ConnectionState;

// Reads one request line; false when the client ended the stream.
bool ReadRequest(SSL* ssl, std::string& requests) {
  char byte;
  while (SSL_read(ssl, &byte, 1) == 1) {
    requests += byte;
    if (byte == '\n') return true;
  }
  return false;
}

TEST(Reconnect, OverTlsWithTheSameLoginAndGroupAfterACloseWithoutCloseNotify) {
  TrustedTestCa certificates;
  auto connections = std::make_shared<int>(0);
  auto requests = std::make_shared<std::vector<std::string>>();
  // Each connection: the greeting, the login, the group; the first then
  // ends without close_notify, the second answers the article.
  TlsServer server(certificates.Server(Certificate::kGood), [=](SSL* ssl) {
    const int index = (*connections)++;
    requests->emplace_back();
    std::string& got = requests->back();
    if (!WriteAll(ssl, "200 ready\r\n")) return false;
    for (const char* reply : {"381 more\r\n", "281 ok\r\n", "211 3 1 3 g\r\n"}) {
      if (!ReadRequest(ssl, got) || !WriteAll(ssl, reply)) return false;
    }
    if (index == 0) return false;
    return ReadRequest(ssl, got) && WriteAll(ssl, "220 1 <a>\r\nbody\r\n.\r\n") &&
           ReadRequest(ssl, got) && WriteAll(ssl, "205 bye.\r\n");
  });
  CNNTP nntp;
  ASSERT_TRUE(nntp.LogonTls("localhost", server.Port()));
  ASSERT_TRUE(nntp.Login("user", "secret"));
  ASSERT_TRUE(nntp.Group("g"));
  EXPECT_EQ(nntp.GetConnectionState(), State::kConnected);
  EXPECT_FALSE(nntp.Article(1));
  EXPECT_EQ(nntp.GetConnectionState(), State::kGone);
  EXPECT_EQ(nntp.GetFarewell(), "");

  ASSERT_TRUE(nntp.Reconnect());
  EXPECT_EQ(nntp.GetConnectionState(), State::kConnected);
  EXPECT_TRUE(nntp.UsesTls());
  EXPECT_EQ(nntp.GetReconnectStatus(), "281 ok");
  // The lost command's text stays for it; the group is selected again.
  EXPECT_EQ(nntp.GetStatus(), "");
  EXPECT_FALSE(nntp.GetReply().Received());
  EXPECT_EQ(nntp.GetCurrentGroup().GetName(), "g");
  EXPECT_TRUE(nntp.Article(1));
  EXPECT_EQ(nntp.GetStatus(), "220 1 <a>");
  EXPECT_EQ(nntp.GetReply().Bytes(), "body\r\n.\r\n");
  nntp.Quit();
  server.Record(1);
  ASSERT_EQ(requests->size(), 2u);
  EXPECT_EQ((*requests)[1],
            "AUTHINFO USER user\r\nAUTHINFO PASS secret\r\nGROUP g\r\nARTICLE 1\r\nQUIT\r\n");
}

// A quit ends the login with the connection: a later connection that is
// lost comes back without one.
TEST(Reconnect, ALoginEndsWithItsConnection) {
  CNNTP nntp;
  {
    ScriptedServer first({kNewsGreeting, "281 ok\r\n", kNewsBye});
    ASSERT_TRUE(nntp.Logon("127.0.0.1", first.Port()));
    ASSERT_TRUE(nntp.Login("user", ""));
    ASSERT_TRUE(nntp.Quit());
  }
  Script script = ClosingAfter({kNewsGreeting});
  script.later = {Script{{kNewsGreeting, "211 1 1 1 g\r\n", kNewsBye}}};
  ScriptedServer second(std::move(script));
  ASSERT_TRUE(nntp.Logon("127.0.0.1", second.Port()));
  EXPECT_FALSE(nntp.Article(1));
  EXPECT_EQ(nntp.GetConnectionState(), State::kGone);
  // No group had been selected on the lost connection.
  ASSERT_TRUE(nntp.Reconnect());
  EXPECT_EQ(nntp.GetCurrentGroup().GetName(), "");
  EXPECT_TRUE(nntp.Group("g"));
  nntp.Quit();
  EXPECT_EQ(second.Received(1), "GROUP g\r\nQUIT\r\n");
}

// A connection that was compressed comes back compressed, also without a
// login (a login asks for compression itself).
TEST(Reconnect, ACompressedConnectionIsCompressedAgain) {
  const std::string caps = "101 caps\r\nVERSION 2\r\nCOMPRESS DEFLATE\r\n.\r\n";
  DeflateStream first;
  DeflateStream second;
  Script script = ClosingAfter({kNewsGreeting, caps, "206 on\r\n" + first.Next("211 3 1 3 g\r\n")});
  // The scripted server cannot read deflated requests: the replies to them
  // come with the 206.
  std::string compressed = "206 on\r\n" + second.Next("211 3 1 3 g\r\n");
  compressed += second.Next("205 bye.\r\n");
  script.later = {Script{{kNewsGreeting, caps, compressed}}};
  ScriptedServer server(std::move(script));
  CNNTP nntp;
  nntp.UseExtensions(true, true);
  ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  ASSERT_TRUE(nntp.CompressWhereOffered());
  ASSERT_TRUE(nntp.Group("g"));
  nntp.Group("g");
  ASSERT_EQ(nntp.GetConnectionState(), State::kGone);

  ASSERT_TRUE(nntp.Reconnect());
  EXPECT_TRUE(nntp.Compressed());
  EXPECT_TRUE(nntp.Quit());
  const std::string plain = "CAPABILITIES\r\nCOMPRESS DEFLATE\r\n";
  const std::string received = server.Received(1);
  ASSERT_EQ(received.compare(0, plain.size(), plain), 0) << received;
  EXPECT_EQ(Inflated(received.substr(plain.size())), "GROUP g\r\nQUIT\r\n");
}

TEST(Reconnect, AFailedReconnectionLeavesNoConnectionAndTheLostText) {
  CNNTP nntp;
  ScriptedServer server(RefusingReconnection(
      ClosingAfter({kNewsGreeting, "211 3 1 3 g\r\n", "220 1 <a>\r\nline\r\nli"})));
  ASSERT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  nntp.Group("g");
  EXPECT_FALSE(nntp.Article(1));
  EXPECT_FALSE(nntp.Reconnect());
  EXPECT_EQ(nntp.GetConnectionState(), State::kNotConnected);
  EXPECT_EQ(nntp.GetReconnectStatus(), "Logon Error!");
  EXPECT_EQ(nntp.GetStatus(), "220 1 <a>");
  EXPECT_EQ(nntp.GetReply().Bytes(), "line\r\n");
  EXPECT_TRUE(nntp.GetReply().Received());
  EXPECT_FALSE(nntp.GetReply().Complete());
  EXPECT_EQ(nntp.GetCurrentGroup().GetName(), "");
  // Nothing to reconnect now.
  EXPECT_FALSE(nntp.Reconnect());
}

}  // namespace
