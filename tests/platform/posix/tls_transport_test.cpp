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

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/bounded_wait.h"
#include "tests/support/same_bytes.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_server.h"

namespace {

using platform::IoStatus;
using platform::Readiness;
using platform::TlsFailure;

int ConnectTo(unsigned short port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = LoopbackAddress(port);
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

// Opened once by one thread; another waits for it, a few seconds at most.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_opened.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_opened.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_opened;
  bool m_open = false;
};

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

// The detail is OpenSSL's own text for the verification's result, as the
// reader shows it.
TEST_F(TlsTransportTest, EveryBadCertificateIsRefusedForItsReasonAndNothingIsSent) {
  struct Case {
    Certificate certificate;
    const char* host;
    TlsFailure failure;
    const char* detail;
  };
  const Case cases[] = {
      // The stranger's chain ends in a root of its own that nobody trusts.
      {Certificate::kUnknownIssuer, "localhost", TlsFailure::kUnknownIssuer,
       "self-signed certificate in certificate chain"},
      {Certificate::kSelfSigned, "localhost", TlsFailure::kUnknownIssuer,
       "self-signed certificate"},
      {Certificate::kSelfSigned, "127.0.0.1", TlsFailure::kUnknownIssuer,
       "self-signed certificate"},
      {Certificate::kExpired, "localhost", TlsFailure::kExpired, "certificate has expired"},
      {Certificate::kWrongName, "localhost", TlsFailure::kWrongName, "hostname mismatch"},
      {Certificate::kWrongName, "127.0.0.1", TlsFailure::kWrongName, "IP address mismatch"},
      // The good certificate names localhost and 127.0.0.1, nothing else.
      {Certificate::kGood, "127.0.0.2", TlsFailure::kWrongName, "IP address mismatch"},
      {Certificate::kGood, "LOCALHOST", TlsFailure::kNone, ""},
      {Certificate::kGood, "localhost.localdomain", TlsFailure::kWrongName, "hostname mismatch"},
      // A name only in the subject's CN names nothing (RFC 9525).
      {Certificate::kNoAltName, "localhost", TlsFailure::kWrongName, "hostname mismatch"},
      {Certificate::kNoAltName, "LOCALHOST", TlsFailure::kWrongName, "hostname mismatch"},
      // A wildcard inside a label matches no name. The socket goes to
      // 127.0.0.1 whatever the name, so no resolver is asked.
      {Certificate::kPartialWildcard, "news.example.test", TlsFailure::kWrongName,
       "hostname mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(static_cast<int>(c.certificate)));
    TlsServer server(s_certificates->Server(c.certificate),
                     [](SSL* ssl) { return WriteAll(ssl, "200 x\r\n"); });
    platform::TlsStart start = Start(server, c.host);
    EXPECT_EQ(start.failure, c.failure);
    EXPECT_EQ(start.detail, c.detail);
    EXPECT_EQ(static_cast<bool>(start.transport), c.failure == TlsFailure::kNone);
    if (start.transport) start.transport->Close();
    const TlsSessionRecord record = server.Record();
    EXPECT_EQ(record.received, "");
    if (c.failure != TlsFailure::kNone) {
      EXPECT_FALSE(record.closeNotify);
    }
  }
}

// SNI carries host names only: an address is not sent as one.
TEST_F(TlsTransportTest, ANameIsSentAsTheServerNameAndAnAddressIsNot) {
  const struct {
    const char* host;
    bool sent;
  } cases[] = {{"localhost", true}, {"127.0.0.1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    TlsServer server(s_certificates->Server(Certificate::kGood), [](SSL*) { return true; });
    platform::TlsStart start = Start(server, c.host);
    ASSERT_TRUE(start.transport) << start.detail;
    start.transport->Close();
    const TlsSessionRecord record = server.Record();
    EXPECT_EQ(record.gotServerName, c.sent);
    EXPECT_EQ(record.serverName, c.sent ? c.host : "");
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

// A server that takes the connection and never answers the ClientHello
// fails the handshake once the wait limit has passed, instead of holding
// the reader for ever.
TEST_F(TlsTransportTest, AServerSilentDuringTheHandshakeFailsItAfterTheWaitLimit) {
  const platform::WaitLimits saved = platform::GetWaitLimits();
  platform::SetWaitLimits({std::chrono::milliseconds(300), nullptr});
  unsigned short port = 0;
  const int listener = ListenOnLoopback(port, 1);
  ASSERT_GE(listener, 0);
  const auto start = std::chrono::steady_clock::now();
  platform::TlsStart tls = platform::StartTls(ConnectTo(port), "localhost");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  platform::SetWaitLimits(saved);
  ::close(listener);
  EXPECT_FALSE(tls.transport);
  EXPECT_EQ(tls.failure, TlsFailure::kHandshake);
  EXPECT_EQ(tls.detail, "no answer from the server");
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

// Without close_notify the end is a cut (OpenSSL's unexpected EOF), told
// apart from the orderly end; the bytes before it come all the same.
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
    EXPECT_EQ(end, closeNotify ? IoStatus::kClosed : IoStatus::kFailed);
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

// A server that reads nothing until the client's socket takes no more, then
// reads everything. The bytes go out as the news client sends requests: more
// join those that wait while the socket is full, so that each retry of a
// write that would have blocked hands OpenSSL a longer buffer at another
// address, beginning with the bytes it was given before. Every byte reaches
// the server once, in order; a blocked write waits for the socket to be
// writable, a blocked read for it to be readable.
TEST_F(TlsTransportTest, ASocketThatTakesNoMoreStillGetsEveryByteOnce) {
  std::string requests;
  for (int n = 1; requests.size() < (4u << 20); ++n) {
    requests += "HEAD " + std::to_string(n) + "\r\n";
  }
  Gate reading;
  TlsServer server(s_certificates->Server(Certificate::kGood),
                   [&reading](SSL*) { return reading.Wait(); });
  struct OpenAtTheEnd {
    Gate& gate;
    ~OpenAtTheEnd() { gate.Open(); }
  } openAtTheEnd{reading};
  const int socket = ConnectTo(server.Port());
  const int sendBuffer = 4096;
  ASSERT_EQ(::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
  platform::TlsStart start = platform::StartTls(socket, "localhost");
  ASSERT_TRUE(start.transport) << start.detail;
  platform::Transport& t = *start.transport;
  char byte;

  // More than a record's worth at a time, so that a write may take part.
  constexpr std::size_t kBatch = 40000;
  std::size_t queued = 0;  // of |requests|: given to the transport at least once
  std::size_t sent = 0;    // of |requests|: taken by the transport
  std::string waiting;     // queued, not taken yet
  int blocked = 0;
  while (sent < requests.size()) {
    const std::size_t more = std::min(kBatch, requests.size() - queued);
    std::string grown = waiting + requests.substr(queued, more);
    waiting.swap(grown);
    queued += more;
    const platform::IoResult r = t.Send(waiting.data(), waiting.size());
    if (r.status == IoStatus::kDone) {
      ASSERT_GT(r.bytes, 0u);
      ASSERT_LE(r.bytes, waiting.size());
      waiting.erase(0, r.bytes);
      sent += r.bytes;
      continue;
    }
    ASSERT_EQ(r.status, IoStatus::kWouldBlock) << "after " << sent << " bytes";
    ASSERT_EQ(t.Wants(), Readiness::kWritable) << "after " << sent << " bytes";
    if (++blocked == 1) {
      // The server has sent nothing: a read waits too, for the socket to
      // be readable.
      ASSERT_EQ(t.Receive(&byte, 1).status, IoStatus::kWouldBlock);
      EXPECT_EQ(t.Wants(), Readiness::kReadable);
      reading.Open();
    }
    pollfd entry{t.Socket(), POLLOUT, 0};
    ASSERT_GT(::poll(&entry, 1, 10000), 0) << "the socket took no more after " << sent;
  }
  EXPECT_GT(blocked, 0) << "the socket never filled";
  t.Close();
  const TlsSessionRecord record = server.Record();
  EXPECT_TRUE(SameBytes(record.received, requests));
  EXPECT_TRUE(record.closeNotify);
}

}  // namespace
