/*
 * Plays a fixed list of replies to one client over loopback. The constructor opens the listener
 * before it starts the thread, so a client can connect as soon as the object exists. The thread
 * runs Serve, which accepts one connection and fills m_received; no lock guards that string, so
 * Received joins the thread before it reads it.
 */
#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/loopback_listener.h"

const char ScriptedServer::kClose[] = "<close>";

namespace {

// Waits at most ten seconds for data, so that a broken test cannot hang.
ssize_t ReceiveSome(int fd, char* buf, std::size_t size) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return -1;
  return ::recv(fd, buf, size, 0);
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<std::string> replies) : m_replies(std::move(replies)) {
  m_listener = ListenOnLoopback(m_port, 4);
  if (m_listener < 0) throw std::runtime_error("cannot listen on loopback");
  m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  if (m_thread.joinable()) {
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
  }
  ::close(m_listener);
}

std::string ScriptedServer::Received() {
  if (m_thread.joinable()) m_thread.join();
  return m_received;
}

void ScriptedServer::Serve() {
  pollfd p{m_listener, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return;
  int conn = ::accept(m_listener, nullptr, nullptr);
  if (conn < 0) return;
  std::string pending;
  char buf[65536];
  for (std::size_t i = 0; i < m_replies.size(); ++i) {
    if (i > 0) {
      // One request line per reply.
      std::size_t lf;
      // One read may bring several request lines or part of one: pending keeps the rest for the
      // next reply, while m_received keeps every byte.
      while ((lf = pending.find('\n')) == std::string::npos) {
        ssize_t n = ReceiveSome(conn, buf, sizeof buf);
        if (n <= 0) {
          ::close(conn);
          return;
        }
        m_received.append(buf, static_cast<std::size_t>(n));
        pending.append(buf, static_cast<std::size_t>(n));
      }
      pending.erase(0, lf + 1);
    }
    // A reply that ends with kClose sends what comes before it, then closes.
    const std::string& reply = m_replies[i];
    // For "205 bye.\r\n<close>", 17 bytes long, closeAt is 10, so ten bytes go out before the
    // close; a bare "<close>" sends nothing.
    std::size_t closeAt =
        reply.size() >= std::strlen(kClose) ? reply.size() - std::strlen(kClose) : 0;
    bool closing = reply.size() >= std::strlen(kClose) &&
                   reply.compare(closeAt, std::string::npos, kClose) == 0;
    std::size_t length = closing ? closeAt : reply.size();
    if (length > 0) ::send(conn, reply.data(), length, MSG_NOSIGNAL);
    if (closing) {
      ::close(conn);
      return;
    }
  }
  // After the last reply, requests are still recorded until the client closes or ten seconds pass
  // without data.
  for (ssize_t n; (n = ReceiveSome(conn, buf, sizeof buf)) > 0;) {
    m_received.append(buf, static_cast<std::size_t>(n));
  }
  ::close(conn);
}

unsigned short UnusedPort() {
  unsigned short port = 0;
  int fd = ListenOnLoopback(port, 1);
  ::close(fd);
  return port;
}
