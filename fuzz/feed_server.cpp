#include "feed_server.h"

#include "tests/support/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kIdleMilliseconds = 10000;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

FeedServer::FeedServer() {
  m_listener = ListenOnLoopback(m_port, 8);
  if (m_listener < 0) Fail("feed server: listen on loopback");
  if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) Fail("feed server: pipe");
}

FeedServer::~FeedServer() {
  if (m_thread.joinable()) Stop();
  ::close(m_listener);
  ::close(m_wake[0]);
  ::close(m_wake[1]);
}

void FeedServer::Start(std::vector<std::string> streams) {
  if (m_thread.joinable()) Stop();
  m_streams = std::move(streams);
  if (m_streams.empty()) m_streams.emplace_back();
  m_served = 0;
  char drained[16];
  while (::read(m_wake[0], drained, sizeof drained) > 0) {
  }
  m_thread = std::thread([this] { Serve(); });
}

int FeedServer::Stop() {
  if (m_thread.joinable()) {
    char byte = 1;
    if (::write(m_wake[1], &byte, 1) != 1) Fail("feed server: wake");
    m_thread.join();
  }
  return m_served;
}

void FeedServer::Serve() {
  for (;;) {
    // Connections waiting in the backlog are served before a stop, so that
    // no client is left waiting for a greeting that never comes.
    // However long the client takes before it connects: Stop ends the wait.
    pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0) return;
    if ((fds[0].revents & POLLIN) == 0) return;
    int conn = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) continue;
    std::size_t index = static_cast<std::size_t>(m_served);
    if (index >= m_streams.size()) index = m_streams.size() - 1;
    ++m_served;
    bool ok = ServeConnection(conn, m_streams[index]);
    // Reset rather than close: the client has closed already, and thousands
    // of connections a second would otherwise leave the client's bound ports
    // waiting in TIME_WAIT until none is left to bind.
    linger reset{1, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(conn);
    if (!ok) return;
  }
}

bool FeedServer::ServeConnection(int conn, const std::string& stream) {
  std::size_t sent = 0;
  bool shutDown = false;
  char sink[65536];
  for (;;) {
    if (!shutDown && sent == stream.size()) {
      ::shutdown(conn, SHUT_WR);
      shutDown = true;
    }
    pollfd fds[2] = {{conn, static_cast<short>(POLLIN | (shutDown ? 0 : POLLOUT)), 0},
                     {m_wake[0], POLLIN, 0}};
    // Once stopping, the client has closed its side or never will.
    int ready = ::poll(fds, 2, kIdleMilliseconds);
    if (ready <= 0) return false;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(conn, sink, sizeof sink, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    if (!shutDown && (fds[0].revents & POLLOUT)) {
      ssize_t n = ::send(conn, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return true;
    }
    if ((fds[1].revents & POLLIN) && (fds[0].revents & POLLIN) == 0) {
      // Stopping while the client still holds the connection open: the
      // harness only stops once its client has closed, so this is a client
      // that closed without the server noticing yet; look once more.
      ssize_t n = ::recv(conn, sink, sizeof sink, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
      if (n < 0) return false;
    }
  }
}
