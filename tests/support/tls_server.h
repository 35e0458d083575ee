// A TLS server for the in-process tests, on an ephemeral loopback port,
// serving one connection after the other with OpenSSL: the handshake with
// the identity given, then a session that writes what the test wants, then
// reading until the client ends the stream, every byte recorded. Also a
// relay that cuts the server's bytes short at a chosen offset.
#pragma once

#include <openssl/ssl.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_certificates.h"

// What the server saw of one connection.
struct TlsSessionRecord {
  bool handshake = false;      // the handshake completed
  bool gotServerName = false;  // the ClientHello named a host (SNI)
  std::string serverName;      // that name
  std::string received;        // the application bytes the client sent
  bool closeNotify = false;    // the client ended with close_notify
};

class TlsServer {
 public:
  // Runs after the handshake; it may write to the client. Returning false
  // closes the connection at once, without close_notify and without reading
  // on.
  using Session = std::function<bool(SSL* ssl)>;

  // |maxVersion|: the newest TLS version offered (0: OpenSSL's newest).
  TlsServer(const ServerIdentity& identity, Session session, int maxVersion = 0);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  unsigned short Port() const { return m_port; }
  // The record of connection |index| once it has ended; fails the test
  // when it has not ended within a few seconds.
  TlsSessionRecord Record(std::size_t index = 0);

 private:
  void Serve();
  TlsSessionRecord PlayConnection(int conn);

  SSL_CTX* m_ctx = nullptr;
  Session m_session;
  int m_listener = -1;
  unsigned short m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_ended;
  std::vector<TlsSessionRecord> m_records;
  bool m_stopping = false;
};

// Writes |bytes| whole with SSL_write; false when that fails.
bool WriteAll(SSL* ssl, const std::string& bytes);

// A session that writes replies[0] (the greeting), then the next reply for
// each request line it reads, as a news server answers; it ends when the
// replies run out or the client stops.
TlsServer::Session AnswerLines(std::vector<std::string> replies);

// A loopback relay to |target|: the client's bytes go through whole, the
// server's only up to |cut| bytes, after which the relay closes both ends.
// Serves one connection, and refuses every later one.
class CuttingRelay {
 public:
  CuttingRelay(unsigned short target, std::size_t cut);
  ~CuttingRelay();
  CuttingRelay(const CuttingRelay&) = delete;
  CuttingRelay& operator=(const CuttingRelay&) = delete;

  unsigned short Port() const { return m_port; }
  // How many of the server's bytes were passed on, once the connection has
  // ended.
  std::size_t Passed();

 private:
  void Relay();

  unsigned short m_target;
  std::size_t m_cut;
  int m_listener = -1;
  unsigned short m_port = 0;
  std::size_t m_passed = 0;
  std::thread m_thread;
};
