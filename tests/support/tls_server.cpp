#include "tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

#include "scripted_server.h"

namespace {

// Connections that do not end within this are the client's fault: the test
// fails instead of waiting.
constexpr int kDeadlineMs = 10000;

// Keeps the host name of the ClientHello's SNI in the connection's record,
// the SSL's app data.
int RecordServerName(SSL* ssl, int*, void*) {
  auto* record = static_cast<TlsSessionRecord*>(SSL_get_app_data(ssl));
  if (const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) {
    record->gotServerName = true;
    record->serverName = name;
  }
  return SSL_TLSEXT_ERR_OK;
}

SSL_CTX* ServerContext(const ServerIdentity& identity, int maxVersion) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  BIO* certs = BIO_new_mem_buf(identity.certificatePem.data(),
                               static_cast<int>(identity.certificatePem.size()));
  X509* leaf = PEM_read_bio_X509(certs, nullptr, nullptr, nullptr);
  SSL_CTX_use_certificate(ctx, leaf);
  X509_free(leaf);
  while (X509* chain = PEM_read_bio_X509(certs, nullptr, nullptr, nullptr))
    SSL_CTX_add_extra_chain_cert(ctx, chain);
  BIO_free(certs);
  BIO* keyBio = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  SSL_CTX_use_PrivateKey(ctx, key);
  EVP_PKEY_free(key);
  BIO_free(keyBio);
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  if (maxVersion != 0) {
    // The old versions need the lowest security level of OpenSSL 3.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_max_proto_version(ctx, maxVersion);
  }
  SSL_CTX_set_tlsext_servername_callback(ctx, RecordServerName);
  if (SSL_CTX_check_private_key(ctx) != 1) throw std::runtime_error("test server identity");
  return ctx;
}

}  // namespace

bool WriteAll(SSL* ssl, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int n = SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

TlsServer::Session AnswerLines(std::vector<std::string> replies) {
  return [replies](SSL* ssl) {
    if (replies.empty() || !WriteAll(ssl, replies[0])) return false;
    std::size_t next = 1;
    char byte;
    // Three replies answer two request lines. Reading byte by byte leaves whatever follows the
    // last answered line for PlayConnection to record.
    while (next < replies.size() && SSL_read(ssl, &byte, 1) == 1) {
      if (byte == '\n' && !WriteAll(ssl, replies[next++])) return false;
    }
    return true;
  };
}

TlsServer::TlsServer(const ServerIdentity& identity, Session session, int maxVersion)
    : m_ctx(ServerContext(identity, maxVersion)), m_session(std::move(session)) {
  // The server writes to clients that may have gone (a refused
  // certificate): a failed write, not the end of the test.
  std::signal(SIGPIPE, SIG_IGN);
  m_listener = ListenOnLoopback(m_port, 8);
  if (m_listener < 0) throw std::runtime_error("listen");
  // Started in the body, when the listener is open and every member, also those declared after
  // m_thread, is constructed.
  m_thread = std::thread([this] { Serve(); });
}

TlsServer::~TlsServer() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set before the shutdown, so that a Serve busy with a connection returns after it.
    m_stopping = true;
  }
  ::shutdown(m_listener, SHUT_RDWR);
  m_thread.join();
  ::close(m_listener);
  // Freed after the join, since PlayConnection makes its SSL objects from this context.
  SSL_CTX_free(m_ctx);
}

void TlsServer::Serve() {
  for (;;) {
    const int conn = ::accept(m_listener, nullptr, nullptr);
    // The destructor's shutdown makes accept fail, which ends the thread.
    if (conn < 0) return;
    // Played without the lock, so that Record can wait and the destructor can set m_stopping
    // meanwhile.
    TlsSessionRecord record = PlayConnection(conn);
    ::close(conn);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.push_back(std::move(record));
    m_ended.notify_all();
    if (m_stopping) return;
  }
}

TlsSessionRecord TlsServer::PlayConnection(int conn) {
  TlsSessionRecord record;
  SSL* ssl = SSL_new(m_ctx);
  SSL_set_fd(ssl, conn);
  SSL_set_app_data(ssl, &record);
  // Every wait is bounded: a client that stops talking fails its test.
  timeval limit{kDeadlineMs / 1000, 0};
  ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (SSL_accept(ssl) == 1) {
    record.handshake = true;
    if (m_session(ssl)) {
      char buffer[16384];
      for (;;) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) {
          record.closeNotify = SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN;
          break;
        }
        record.received.append(buffer, static_cast<std::size_t>(n));
      }
      if (record.closeNotify) SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
  return record;
}

TlsSessionRecord TlsServer::Record(std::size_t index) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_ended.wait_for(lock, std::chrono::milliseconds(kDeadlineMs),
                        [&] { return m_records.size() > index; })) {
    throw std::runtime_error("the TLS test server's connection did not end");
  }
  // Copied while the lock is held, as Serve may grow the vector at any time.
  return m_records[index];
}

CuttingRelay::CuttingRelay(unsigned short target, std::size_t cut) : m_target(target), m_cut(cut) {
  m_listener = ListenOnLoopback(m_port, 1);
  if (m_listener < 0) throw std::runtime_error("listen");
  m_thread = std::thread([this] { Relay(); });
}

CuttingRelay::~CuttingRelay() {
  ::shutdown(m_listener, SHUT_RDWR);
  if (m_thread.joinable()) m_thread.join();
  ::close(m_listener);
}

std::size_t CuttingRelay::Passed() {
  // The thread can be joined once, here or in the destructor, hence the check in both.
  if (m_thread.joinable()) m_thread.join();
  return m_passed;
}

void CuttingRelay::Relay() {
  const int client = ::accept(m_listener, nullptr, nullptr);
  if (client < 0) return;
  // One connection only: a reconnection is refused at once.
  ::shutdown(m_listener, SHUT_RDWR);
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = LoopbackAddress(m_target);
  if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    char buffer[16384];
    for (;;) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(ends, 2, kDeadlineMs) <= 0) break;
      if (ends[0].revents != 0) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0 || ::write(server, buffer, static_cast<std::size_t>(n)) != n) break;
      }
      if (ends[1].revents != 0) {
        const ssize_t n = ::read(server, buffer, std::min(sizeof buffer, m_cut - m_passed));
        if (n <= 0 || ::write(client, buffer, static_cast<std::size_t>(n)) != n) break;
        m_passed += static_cast<std::size_t>(n);
        if (m_passed == m_cut) break;
      }
    }
  }
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
  ::close(server);
}
