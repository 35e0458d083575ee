// TLS through OpenSSL 3 over a non-blocking socket.
#include "../tls_transport.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "../bounded_wait.h"
#include "../system_sockets.h"

namespace platform {
namespace {

// OpenSSL takes up to this much from the socket in one read (read-ahead), so
// that a long reply costs few system calls whatever the record size.
constexpr std::size_t kSocketReadSize = 64 * 1024;

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

void CloseSystemSocket(SOCKET socket) { SystemClose(socket); }

bool MakeNonBlocking(SOCKET socket) { return SetNonBlocking(socket); }

// The socket beneath OpenSSL, reached through the system calls of the TCP
// transport (system_sockets.h): a server that has gone away makes a write
// fail instead of raising SIGPIPE, and what arrives is acknowledged at once,
// as on a plain connection.
int SocketOf(BIO* bio) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int SocketWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const IoResult r = SystemSend(SocketOf(bio), data, static_cast<std::size_t>(size));
  if (r.status == IoStatus::kDone) return static_cast<int>(r.bytes);
  if (r.status == IoStatus::kWouldBlock) BIO_set_retry_write(bio);
  return -1;
}

int SocketRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const IoResult r = SystemReceive(SocketOf(bio), data, static_cast<std::size_t>(size));
  switch (r.status) {
    case IoStatus::kDone:
      return static_cast<int>(r.bytes);
    case IoStatus::kWouldBlock:
      BIO_set_retry_read(bio);
      return -1;
    case IoStatus::kClosed:
      // The end of the stream, told apart from a failed read, so that
      // OpenSSL can say whether it came between records or inside one.
      BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
      return 0;
    case IoStatus::kFailed:
      break;
  }
  return -1;
}

long SocketControl(BIO* bio, int command, long, void*) {
  if (command == BIO_CTRL_FLUSH) return 1;
  if (command == BIO_CTRL_EOF) return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
  return 0;
}

int SocketCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// Made once, never freed: OpenSSL keeps a pointer to it in every BIO.
const BIO_METHOD* SocketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tessavar socket");
    if (m != nullptr) {
      BIO_meth_set_write(m, SocketWrite);
      BIO_meth_set_read(m, SocketRead);
      BIO_meth_set_ctrl(m, SocketControl);
      BIO_meth_set_create(m, SocketCreate);
    }
    return m;
  }();
  return method;
}

bool AttachSocket(SSL* ssl, SOCKET socket) {
  const BIO_METHOD* method = SocketMethod();
  BIO* bio = method == nullptr ? nullptr : BIO_new(method);
  if (bio == nullptr) return false;
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
  SSL_set_bio(ssl, bio, bio);
  return true;
}

// Waits until the socket is ready for what OpenSSL asked; false when the
// server stayed silent too long or the wait was stopped (bounded_wait.h).
bool WaitFor(SOCKET socket, Readiness wants) {
  const bool read = wants == Readiness::kReadable;
  const WaitOutcome outcome = WaitWithinLimits(socket, read, !read);
  return outcome == WaitOutcome::kReady || outcome == WaitOutcome::kFailed;
}

// The oldest entry of OpenSSL's error queue, emptied.
std::string TakeErrors() {
  std::string text;
  unsigned long code = ERR_get_error();
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text = buffer;
  }
  ERR_clear_error();
  return text;
}

TlsFailure FailureOfVerification(long result) {
  switch (result) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return TlsFailure::kUnknownIssuer;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return TlsFailure::kExpired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return TlsFailure::kWrongName;
    default:
      return TlsFailure::kUntrusted;
  }
}

class OpenSslTransport final : public Transport {
 public:
  OpenSslTransport(SOCKET socket, CtxPtr ctx, SslPtr ssl)
      : m_socket(socket), m_ctx(std::move(ctx)), m_ssl(std::move(ssl)) {}
  ~OpenSslTransport() override { Close(); }

  IoResult Send(const char* data, std::size_t size) override {
    if (!m_ssl || m_broken) return {IoStatus::kFailed, 0};
    if (size == 0) return {IoStatus::kDone, 0};
    const int n = SSL_write(m_ssl.get(), data, static_cast<int>(size > INT_MAX ? INT_MAX : size));
    if (n > 0) return {IoStatus::kDone, static_cast<std::size_t>(n)};
    return Failed(n);
  }

  // Fills |data| with as many decrypted bytes as are ready, so that when it
  // returns short OpenSSL holds no whole record back (HasBufferedInput).
  IoResult Receive(char* data, std::size_t size) override {
    if (!m_ssl || m_broken) return {IoStatus::kFailed, 0};
    if (m_end != IoStatus::kDone) return {m_end, 0};
    std::size_t got = 0;
    while (got < size) {
      const std::size_t want = size - got > INT_MAX ? INT_MAX : size - got;
      const int n = SSL_read(m_ssl.get(), data + got, static_cast<int>(want));
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
      const IoResult outcome = Failed(n);
      if (got == 0) return outcome;
      // The bytes already read are delivered now, the end or the failure at
      // the next call.
      if (outcome.status == IoStatus::kClosed || outcome.status == IoStatus::kFailed)
        m_end = outcome.status;
      break;
    }
    m_drained = got < size;
    return {IoStatus::kDone, got};
  }

  Readiness Wants() const override { return m_wants; }

  bool HasBufferedInput() const override {
    return m_ssl && (m_end != IoStatus::kDone || SSL_pending(m_ssl.get()) > 0 ||
                     (!m_drained && SSL_has_pending(m_ssl.get())));
  }

  SOCKET Socket() const override { return m_socket; }

  void Close() override {
    if (!m_ssl) return;
    // close_notify: one try, and a short wait for room to send it, which a
    // socket that has just been written to as good as always has.
    if (!m_broken && !m_unannouncedEnd && SSL_shutdown(m_ssl.get()) < 0 &&
        SSL_get_error(m_ssl.get(), -1) == SSL_ERROR_WANT_WRITE) {
      pollfd entry{m_socket, POLLOUT, 0};
      if (::poll(&entry, 1, 1000) > 0) SSL_shutdown(m_ssl.get());
    }
    ERR_clear_error();
    m_ssl.reset();
    m_ctx.reset();
    CloseSystemSocket(m_socket);
    m_socket = INVALID_SOCKET;
  }

 private:
  // The outcome of an SSL_read or SSL_write that returned |n| <= 0.
  IoResult Failed(int n) {
    const int error = SSL_get_error(m_ssl.get(), n);
    switch (error) {
      case SSL_ERROR_WANT_READ:
        m_wants = Readiness::kReadable;
        m_drained = true;
        return {IoStatus::kWouldBlock, 0};
      case SSL_ERROR_WANT_WRITE:
        m_wants = Readiness::kWritable;
        return {IoStatus::kWouldBlock, 0};
      case SSL_ERROR_ZERO_RETURN:
        ERR_clear_error();
        return {IoStatus::kClosed, 0};
      case SSL_ERROR_SSL:
        // A server that closes without close_notify has cut the stream:
        // the bytes before it were whole records, each checked, but what
        // it meant to send may not all have come (RFC 8446, 6.1).
        if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
          ERR_clear_error();
          m_unannouncedEnd = true;
          return {IoStatus::kFailed, 0};
        }
        break;
      default:
        break;
    }
    ERR_clear_error();
    m_broken = true;
    return {IoStatus::kFailed, 0};
  }

  SOCKET m_socket;
  CtxPtr m_ctx;
  SslPtr m_ssl;
  Readiness m_wants = Readiness::kReadable;
  bool m_drained = true;
  // After a fatal error nothing more passes either way (OpenSSL forbids it),
  // and no close_notify goes out.
  bool m_broken = false;
  bool m_unannouncedEnd = false;     // the server closed without close_notify
  IoStatus m_end = IoStatus::kDone;  // an end that came after delivered bytes
};

TlsStart Fail(SOCKET socket, TlsFailure failure, std::string detail) {
  CloseSystemSocket(socket);
  TlsStart start;
  start.failure = failure;
  start.detail = std::move(detail);
  return start;
}

// The context: the system's trust store, peers verified, TLS 1.2 at least.
CtxPtr MakeContext() {
  CtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return ctx;
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // The default paths are those of the system, or of SSL_CERT_FILE and
  // SSL_CERT_DIR when they are set.
  if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) return CtxPtr();
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_read_ahead(ctx.get(), 1);
  SSL_CTX_set_default_read_buffer_len(ctx.get(), kSocketReadSize);
  return ctx;
}

// What the certificate must be made out to: the address when |host| is one
// (no SNI then, which carries names only), the name otherwise. Only its
// subjectAltName counts: a name in the subject's CN names nothing (RFC 9525).
bool SetExpectedPeer(SSL* ssl, const std::string& host) {
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1) return true;
  SSL_set_hostflags(ssl,
                    X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  return SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

}  // namespace

TlsStart StartTls(SOCKET socket, const std::string& host) {
  ERR_clear_error();
  if (!MakeNonBlocking(socket)) return Fail(socket, TlsFailure::kHandshake, "fcntl O_NONBLOCK");
  CtxPtr ctx = MakeContext();
  if (!ctx) return Fail(socket, TlsFailure::kHandshake, TakeErrors());
  SslPtr ssl(SSL_new(ctx.get()));
  if (!ssl || !AttachSocket(ssl.get(), socket) || !SetExpectedPeer(ssl.get(), host)) {
    return Fail(socket, TlsFailure::kHandshake, TakeErrors());
  }
  for (;;) {
    const int n = SSL_connect(ssl.get());
    if (n == 1) break;
    const int error = SSL_get_error(ssl.get(), n);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      const Readiness wants =
          error == SSL_ERROR_WANT_READ ? Readiness::kReadable : Readiness::kWritable;
      if (!WaitFor(socket, wants)) {
        ERR_clear_error();
        return Fail(socket, TlsFailure::kHandshake, "no answer from the server");
      }
    } else {
      const long verified = SSL_get_verify_result(ssl.get());
      if (verified != X509_V_OK) {
        ERR_clear_error();
        return Fail(socket, FailureOfVerification(verified),
                    X509_verify_cert_error_string(verified));
      }
      std::string detail = TakeErrors();
      if (detail.empty())
        detail = error == SSL_ERROR_SYSCALL ? "connection closed" : "handshake failed";
      return Fail(socket, TlsFailure::kHandshake, detail);
    }
  }
  TlsStart start;
  start.transport = std::make_unique<OpenSslTransport>(socket, std::move(ctx), std::move(ssl));
  return start;
}

std::string TlsLibraryVersion() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace platform
