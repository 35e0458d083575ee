// The OpenSSL transport against an OpenSSL server on loopback, with
// certificates that the test makes: the handshake and the checks of chain,
// time and name, the version floor, the bytes both ways through records of
// every size, what HasBufferedInput promises, and close_notify.
#include "platform/tls_transport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

namespace {

using platform::IoStatus;
using platform::Readiness;
using platform::TlsFailure;

int ConnectTo(unsigned short port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return s;
}

class TlsTransportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_certificates = new TrustedTestCa; }
  static void TearDownTestSuite() { delete s_certificates; }

  static platform::TlsStart Start(const TlsServer& server, const std::string& host) {
    return platform::StartTls(ConnectTo(server.Port()), host);
  }

  // Receives until |size| bytes came or the stream ended, as a caller does
  // that waits on the socket first (for more than this transport): it
  // receives without waiting only when HasBufferedInput says so. Fails
  // after a deadline, so that input hidden inside the transport shows as a
  // failure, not a hang.
  static std::string ReceiveAll(platform::Transport& t, std::size_t size, std::size_t bufferSize,
                                IoStatus* end = nullptr) {
    std::string got;
    std::string buffer(bufferSize, '\0');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < size) {
      if (!t.HasBufferedInput()) {
        pollfd entry{t.Socket(),
                     static_cast<short>(t.Wants() == Readiness::kReadable ? POLLIN : POLLOUT), 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
          ADD_FAILURE() << "no more bytes after " << got.size() << " of " << size;
          return got;
        }
      }
      const platform::IoResult r = t.Receive(&buffer[0], buffer.size());
      if (r.status == IoStatus::kDone) {
        got.append(buffer, 0, r.bytes);
      } else if (r.status != IoStatus::kWouldBlock) {
        if (end != nullptr) *end = r.status;
        return got;
      }
    }
    return got;
  }

  static void SendAll(platform::Transport& t, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const platform::IoResult r = t.Send(bytes.data() + done, bytes.size() - done);
      if (r.status == IoStatus::kDone) {
        done += r.bytes;
      } else {
        ASSERT_EQ(r.status, IoStatus::kWouldBlock);
        pollfd entry{t.Socket(),
                     static_cast<short>(t.Wants() == Readiness::kReadable ? POLLIN : POLLOUT), 0};
        ASSERT_GT(::poll(&entry, 1, 10000), 0);
      }
    }
  }

  static TrustedTestCa* s_certificates;
};

TrustedTestCa* TlsTransportTest::s_certificates = nullptr;

TEST_F(TlsTransportTest, GreetingThroughAndRequestBackThenCloseNotify) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    TlsServer server(s_certificates->Server(Certificate::kGood),
                     [](SSL* ssl) { return WriteAll(ssl, "200 news ready\r\n"); });
    platform::TlsStart start = Start(server, host);
    ASSERT_EQ(start.failure, TlsFailure::kNone) << start.detail;
    ASSERT_TRUE(start.transport);
    EXPECT_EQ(ReceiveAll(*start.transport, 16, 4096), "200 news ready\r\n");
    SendAll(*start.transport, "QUIT\r\n");
    start.transport->Close();
    const TlsSessionRecord record = server.Record();
    EXPECT_EQ(record.received, "QUIT\r\n");
    EXPECT_TRUE(record.closeNotify);
    char byte;
    EXPECT_EQ(start.transport->Receive(&byte, 1).status, IoStatus::kFailed);
    EXPECT_EQ(start.transport->Send("x", 1).status, IoStatus::kFailed);
  }
}

TEST_F(TlsTransportTest, EveryBadCertificateIsRefusedForItsReasonAndNothingIsSent) {
  struct Case {
    Certificate certificate;
    const char* host;
    TlsFailure failure;
  };
  const Case cases[] = {
      {Certificate::kUnknownIssuer, "localhost", TlsFailure::kUnknownIssuer},
      {Certificate::kExpired, "localhost", TlsFailure::kExpired},
      {Certificate::kWrongName, "localhost", TlsFailure::kWrongName},
      {Certificate::kWrongName, "127.0.0.1", TlsFailure::kWrongName},
      // The good certificate names localhost and 127.0.0.1, nothing else.
      {Certificate::kGood, "127.0.0.2", TlsFailure::kWrongName},
      {Certificate::kGood, "LOCALHOST", TlsFailure::kNone},
      {Certificate::kGood, "localhost.localdomain", TlsFailure::kWrongName},
      // A name only in the subject's CN names nothing (RFC 9525).
      {Certificate::kNoAltName, "localhost", TlsFailure::kWrongName},
      {Certificate::kNoAltName, "LOCALHOST", TlsFailure::kWrongName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(static_cast<int>(c.certificate)));
    TlsServer server(s_certificates->Server(c.certificate),
                     [](SSL* ssl) { return WriteAll(ssl, "200 x\r\n"); });
    platform::TlsStart start = Start(server, c.host);
    EXPECT_EQ(start.failure, c.failure) << start.detail;
    EXPECT_EQ(static_cast<bool>(start.transport), c.failure == TlsFailure::kNone);
    if (start.transport) start.transport->Close();
    const TlsSessionRecord record = server.Record();
    EXPECT_EQ(record.received, "");
    if (c.failure != TlsFailure::kNone) {
      EXPECT_FALSE(record.closeNotify);
    }
  }
}

TEST_F(TlsTransportTest, NothingOlderThanTls12IsSpoken) {
  TlsServer server(
      s_certificates->Server(Certificate::kGood), [](SSL*) { return true; }, TLS1_1_VERSION);
  platform::TlsStart start = Start(server, "localhost");
  EXPECT_EQ(start.failure, TlsFailure::kHandshake);
  EXPECT_FALSE(start.detail.empty());
  EXPECT_FALSE(server.Record().handshake);
}

TEST_F(TlsTransportTest, ServerClosingDuringTheHandshakeFailsIt) {
  TlsServer server(s_certificates->Server(Certificate::kGood), [](SSL*) { return true; });
  for (std::size_t cut : {0, 1, 5, 100}) {
    SCOPED_TRACE(cut);
    CuttingRelay relay(server.Port(), cut);
    platform::TlsStart start = platform::StartTls(ConnectTo(relay.Port()), "localhost");
    EXPECT_EQ(start.failure, TlsFailure::kHandshake);
    EXPECT_FALSE(start.transport);
  }
}

// Records of 16 KiB, the largest TLS has, read into buffers one byte short
// of a record, exactly one, and one byte longer; and one small record after
// the big ones, which the transport may already hold when the socket has
// nothing more to say. The server then waits, so only bytes held inside the
// transport can complete the read.
TEST_F(TlsTransportTest, EveryByteComesWhateverTheBufferAndTheRecordSizes) {
  std::string big;
  for (std::size_t i = 0; big.size() < 3 * 16384 + 7; ++i) big += static_cast<char>('a' + i % 26);
  for (std::size_t bufferSize : {1, 16383, 16384, 16385, 65536}) {
    SCOPED_TRACE(bufferSize);
    TlsServer server(s_certificates->Server(Certificate::kGood), [&](SSL* ssl) {
      return WriteAll(ssl, big.substr(0, 3 * 16384)) && WriteAll(ssl, big.substr(3 * 16384));
    });
    platform::TlsStart start = Start(server, "localhost");
    ASSERT_TRUE(start.transport) << start.detail;
    EXPECT_EQ(ReceiveAll(*start.transport, big.size(), bufferSize), big);
    start.transport->Close();
    EXPECT_TRUE(server.Record().closeNotify);
  }
}

TEST_F(TlsTransportTest, ServerEndingTheStreamEndsItWithOrWithoutCloseNotify) {
  for (bool closeNotify : {true, false}) {
    SCOPED_TRACE(closeNotify);
    TlsServer server(s_certificates->Server(Certificate::kGood), [&](SSL* ssl) {
      WriteAll(ssl, "205 bye\r\n");
      if (closeNotify) SSL_shutdown(ssl);
      return false;
    });
    platform::TlsStart start = Start(server, "localhost");
    ASSERT_TRUE(start.transport) << start.detail;
    IoStatus end = IoStatus::kDone;
    EXPECT_EQ(ReceiveAll(*start.transport, 1000, 4096, &end), "205 bye\r\n");
    EXPECT_EQ(end, IoStatus::kClosed);
    start.transport->Close();
  }
}

TEST_F(TlsTransportTest, ServerCuttingARecordShortEndsTheStream) {
  TlsServer server(s_certificates->Server(Certificate::kGood),
                   [](SSL* ssl) { return WriteAll(ssl, std::string(3000, 'x')); });
  // The handshake's bytes come to well under 2000 here; the cut falls inside
  // the record that follows it.
  CuttingRelay relay(server.Port(), 2500);
  platform::TlsStart start = platform::StartTls(ConnectTo(relay.Port()), "localhost");
  ASSERT_TRUE(start.transport) << start.detail;
  IoStatus end = IoStatus::kDone;
  const std::string got = ReceiveAll(*start.transport, 3000, 4096, &end);
  EXPECT_LT(got.size(), 3000u);
  EXPECT_NE(end, IoStatus::kDone);
  start.transport->Close();
}

}  // namespace
