// CAPABILITIES and COMPRESS DEFLATE at the logon and the login: what goes on
// the wire with the extensions off, with a server that does not know
// CAPABILITIES, with and without COMPRESS offered or wanted, and the
// capabilities read again after a login.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nntp/nntp.h"
#include "tests/support/connected_client.h"
#include "tests/support/deflate_stream.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

namespace {

const std::string kCapsCompress = "101 caps\r\nVERSION 2\r\nCOMPRESS DEFLATE\r\n.\r\n";

struct Client {
  Client(std::vector<Reply> replies, bool extensions, bool compression)
      : server([&replies] {
          // After the replies the server ends its sending side and records
          // what the client still sends.
          replies.insert(replies.begin(), kNewsGreeting);
          return Script{replies};
        }()) {
    nntp.UseExtensions(extensions, compression);
    EXPECT_TRUE(nntp.Logon("127.0.0.1", server.Port()));
  }
  ScriptedServer server;
  CNNTP nntp;
};

TEST(ServerExtensions, CapabilitiesAndCompressionGoOutOnlyWhenWantedAndOffered) {
  const struct {
    const char* what;
    std::vector<Reply> replies;
    bool extensions;
    bool compression;
    std::string requests;
  } cases[] = {
      {"off", {kCapsCompress}, false, true, "QUIT\r\n"},
      {"no compression wanted", {kCapsCompress}, true, false, "CAPABILITIES\r\nQUIT\r\n"},
      {"CAPABILITIES unknown", {"500 what?\r\n"}, true, true, "CAPABILITIES\r\nQUIT\r\n"},
      {"COMPRESS not offered",
       {"101 caps\r\nVERSION 2\r\nCOMPRESS GZIP\r\n.\r\n"},
       true,
       true,
       "CAPABILITIES\r\nQUIT\r\n"},
      {"COMPRESS refused",
       {kCapsCompress, "403 cannot\r\n"},
       true,
       true,
       "CAPABILITIES\r\nCOMPRESS DEFLATE\r\nQUIT\r\n"},
  };
  for (const auto& c : cases) {
    Client client(c.replies, c.extensions, c.compression);
    EXPECT_EQ(client.nntp.GetStatus(), "200 news.example ready") << c.what;
    EXPECT_FALSE(client.nntp.CompressWhereOffered()) << c.what;
    // The status text is still the greeting's.
    EXPECT_EQ(client.nntp.GetStatus(), "200 news.example ready") << c.what;
    client.nntp.Quit();
    EXPECT_EQ(client.server.Received(), c.requests) << c.what;
  }
}

TEST(ServerExtensions, OnceCompressedEveryRequestGoesDeflatedAndEveryReplyIsInflated) {
  DeflateStream server;
  Client client({kCapsCompress, "206 on\r\n" + server.Next("205 bye.\r\n")}, true, true);
  EXPECT_TRUE(client.nntp.CompressWhereOffered());
  EXPECT_TRUE(client.nntp.Compressed());
  EXPECT_TRUE(client.nntp.CompressWhereOffered());  // on already: nothing sent
  client.nntp.Quit();
  EXPECT_EQ(client.nntp.GetStatus(), "205 bye");
  const std::string received = client.server.Received();
  const std::string plain = "CAPABILITIES\r\nCOMPRESS DEFLATE\r\n";
  ASSERT_EQ(received.compare(0, plain.size(), plain), 0);
  EXPECT_EQ(Inflated(received.substr(plain.size())), "QUIT\r\n");
}

TEST(ServerExtensions, ALoginReadsTheCapabilitiesAgainAndThenCompresses) {
  DeflateStream server;
  Client client({"101 caps\r\nVERSION 2\r\nAUTHINFO USER\r\n.\r\n", "281 ok\r\n", kCapsCompress,
                 "206 on\r\n" + server.Next("205 bye.\r\n")},
                true, true);
  EXPECT_FALSE(client.nntp.GetCapabilities().HasArgument("COMPRESS", "DEFLATE"));
  EXPECT_TRUE(client.nntp.Login("u", ""));
  EXPECT_TRUE(client.nntp.Compressed());
  client.nntp.Quit();
  const std::string plain =
      "CAPABILITIES\r\nAUTHINFO USER u\r\nCAPABILITIES\r\nCOMPRESS DEFLATE\r\n";
  const std::string received = client.server.Received();
  ASSERT_EQ(received.compare(0, plain.size(), plain), 0) << received;
  EXPECT_EQ(Inflated(received.substr(plain.size())), "QUIT\r\n");
}

TEST(ServerExtensions, ACorruptStreamClosesTheConnectionOnce) {
  Client client({kCapsCompress, std::string("206 on\r\n\x07\xff\xff\xff", 12)}, true, true);
  ASSERT_TRUE(client.nntp.CompressWhereOffered());
  client.nntp.Group("g");
  EXPECT_EQ(client.nntp.GetStatus(), "");
  EXPECT_TRUE(client.nntp.TakeBrokenCompression());
  EXPECT_FALSE(client.nntp.TakeBrokenCompression());
  // Not connected: nothing more is sent.
  EXPECT_FALSE(client.nntp.Quit());
}

// Over TLS: no COMPRESS before a login has been accepted, then at once.
TEST(ServerExtensions, OverTlsCompressionWaitsForTheLogin) {
  TrustedTestCa certificates;
  auto requests = std::make_shared<std::string>();
  const std::vector<std::string> replies = {"200 news.example ready\r\n",
                                            kCapsCompress,
                                            "281 ok\r\n",
                                            kCapsCompress,
                                            "403 not now\r\n",
                                            "205 bye.\r\n"};
  TlsServer server(certificates.Server(Certificate::kGood), [replies, requests](SSL* ssl) {
    if (!WriteAll(ssl, replies[0])) return false;
    char byte;
    for (std::size_t next = 1; next < replies.size() && SSL_read(ssl, &byte, 1) == 1;) {
      *requests += byte;
      if (byte == '\n' && !WriteAll(ssl, replies[next++])) return false;
    }
    return true;
  });
  CNNTP nntp;
  nntp.UseExtensions(true, true);
  ASSERT_TRUE(nntp.LogonTls("localhost", server.Port()));
  EXPECT_FALSE(nntp.CompressWhereOffered());
  EXPECT_TRUE(nntp.Login("u", ""));
  EXPECT_FALSE(nntp.Compressed());
  EXPECT_TRUE(nntp.Quit());
  EXPECT_EQ(*requests + server.Record().received,
            "CAPABILITIES\r\nAUTHINFO USER u\r\nCAPABILITIES\r\nCOMPRESS DEFLATE\r\nQUIT\r\n");
}

}  // namespace
