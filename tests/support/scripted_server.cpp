#include "scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// However long nothing happens on a connection before it is given up, so
// that a broken test fails instead of hanging.
constexpr int kIdleMilliseconds = 10000;
constexpr auto kPause = std::chrono::milliseconds(2);
constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

sockaddr_in LoopbackAddress(unsigned short port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

int ListenOnLoopback(unsigned short& port, int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr = LoopbackAddress();
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

namespace {

// poll for 50 us, for a look that comes again soon.
constexpr int kIdleLooks = kIdleMilliseconds * 20;
int PollBriefly(pollfd* fds, nfds_t count) {
  const timespec brief{0, 50000};
  int ready;
  do {
    ready = ::ppoll(fds, count, &brief, nullptr);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

// The bytes sent on |conn| that its peer has not acknowledged yet.
int Unacknowledged(int conn) {
  int queued = 0;
  if (::ioctl(conn, SIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

// poll, tried again when a signal (a fuzzer's timer) interrupts it.
int Poll(pollfd* fds, nfds_t count, int timeout) {
  int ready;
  do {
    ready = ::poll(fds, count, timeout);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

// The bytes of one connection's replies as they go out: the next reply is
// started only once its request line has come.
class Outgoing {
 public:
  explicit Outgoing(const Script& script) : m_script(script) {}

  // Starts the next reply when none is being sent and its request line has
  // come (the greeting waits for none); false when it cannot start.
  bool StartNextReply(const std::vector<std::string>& requests) {
    if (m_current != nullptr || m_next > requests.size()) return false;
    if (m_next < m_script.replies.size()) {
      m_current = &m_script.replies[m_next++];
    } else if (m_script.answer) {
      m_answered = std::make_unique<Reply>(m_script.answer(requests[m_next++ - 1]));
      m_current = m_answered.get();
    } else {
      return false;
    }
    m_at = 0;
    m_chunk.clear();
    return true;
  }

  bool Sending() const { return m_current != nullptr; }
  bool RepliesUsedUp() const {
    return m_current == nullptr && m_next >= m_script.replies.size() && !m_script.answer;
  }
  std::size_t Sent() const { return m_sent; }

  // The bytes due now, none of them past |limit| bytes of the whole stream
  // (unless |limit| has been reached); empty when the current reply has
  // ended, which is then done with.
  std::string_view Due(std::size_t limit) {
    if (m_current == nullptr) return {};
    if (m_current->generator && m_at == m_chunk.size()) {
      m_chunk.resize(kChunkBytes);
      m_chunk.resize(m_current->generator(&m_chunk[0], m_chunk.size()));
      m_at = 0;
    }
    std::string_view due = m_current->generator ? m_chunk : m_current->bytes;
    due.remove_prefix(m_at);
    if (due.empty()) {
      m_current = nullptr;
      return {};
    }
    if (limit > m_sent && due.size() > limit - m_sent) due = due.substr(0, limit - m_sent);
    return due;
  }

  void Advance(std::size_t n) {
    m_at += n;
    m_sent += n;
  }

 private:
  const Script& m_script;
  std::size_t m_next = 0;
  const Reply* m_current = nullptr;
  std::unique_ptr<Reply> m_answered;  // the reply |answer| gave, being sent
  std::string m_chunk;                // the piece of a generated reply being sent
  std::size_t m_at = 0;               // in the current reply, or in its piece
  std::size_t m_sent = 0;
};

}  // namespace

ScriptedServer::ScriptedServer() {
  m_listener = ListenOnLoopback(m_port, 8);
  if (m_listener < 0) Fail("scripted server: listen on loopback");
  if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) Fail("scripted server: pipe");
}

ScriptedServer::ScriptedServer(std::vector<Reply> replies) : ScriptedServer() {
  Play(Script{std::move(replies)});
}

ScriptedServer::ScriptedServer(Script script) : ScriptedServer() { Play(std::move(script)); }

ScriptedServer::~ScriptedServer() {
  Stop();
  ::close(m_listener);
  ::close(m_wake[0]);
  ::close(m_wake[1]);
}

void ScriptedServer::Play(Script script) {
  Stop();
  m_script = std::move(script);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_serving = true;
  }
  char drained[16];
  while (::read(m_wake[0], drained, sizeof drained) > 0) {
  }
  m_thread = std::thread([this] { Serve(); });
}

int ScriptedServer::Stop() {
  if (m_thread.joinable()) {
    char byte = 1;
    if (::write(m_wake[1], &byte, 1) != 1) Fail("scripted server: wake");
    m_thread.join();
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_received.size());
}

std::string ScriptedServer::Received(std::size_t index) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_ended.wait_for(lock, std::chrono::milliseconds(2 * kIdleMilliseconds),
                   [&] { return m_received.size() > index || !m_serving; });
  return index < m_received.size() ? m_received[index] : std::string();
}

void ScriptedServer::Serve() {
  for (;;) {
    // Connections waiting in the backlog are served before a stop, so that
    // no client is left waiting for a greeting that never comes.
    pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (Poll(fds, 2, -1) <= 0 || (fds[0].revents & POLLIN) == 0) break;
    int conn = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) continue;
    // The bytes after a pause go out at once, not after the client's
    // delayed acknowledgement.
    int on = 1;
    ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The first connection plays the script, each later one the next of
    // its later scripts, the last of them again once they run out.
    std::size_t index;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      index = m_received.size();
    }
    const Script& script = index == 0 || m_script.later.empty()
                               ? m_script
                               : m_script.later[std::min(index - 1, m_script.later.size() - 1)];
    if (script.sendBuffer != 0) {
      ::setsockopt(conn, SOL_SOCKET, SO_SNDBUF, &script.sendBuffer, sizeof(int));
    }
    if (script.receiveBuffer != 0) {
      ::setsockopt(conn, SOL_SOCKET, SO_RCVBUF, &script.receiveBuffer, sizeof(int));
    }
    std::string received;
    const bool ended = PlayConnection(conn, script, received);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.push_back(std::move(received));
    }
    m_ended.notify_all();
    if (!ended) break;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_serving = false;
  m_ended.notify_all();
}

bool ScriptedServer::PlayConnection(int conn, const Script& script, std::string& received) {
  Outgoing out(script);
  std::vector<std::string> requests;  // the request lines, without line ends
  std::size_t lineStart = 0;
  bool faultDue = script.fault != Fault::kNone;
  bool shutDown = false;
  char buf[65536];
  // How a connection ends: the client closed it (reset, so that thousands of
  // connections a second leave no ports waiting in TIME_WAIT), the script
  // closed it, or it was given up.
  auto reset = [conn] {
    linger now{1, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(conn);
    return true;
  };
  auto close = [conn](bool result) {
    ::close(conn);
    return result;
  };
  int idleLooks = 0;  // the brief looks in a row at a client that has not taken all
  for (;;) {
    const std::size_t limit = faultDue ? script.faultOffset : std::string::npos;
    std::string_view due = out.Due(limit);
    while (due.empty() && out.StartNextReply(requests)) due = out.Due(limit);
    // A server that reads only between replies: nothing read while this one
    // goes out.
    bool reads = script.readsWhileSending || due.empty();
    // A server that reads only once the client has taken in all it sent:
    // until then it looks again every millisecond.
    const bool awaitsClient = reads && script.readsOnceAllIsTaken && Unacknowledged(conn) > 0;
    if (awaitsClient) reads = false;
    if (faultDue && out.Sent() == script.faultOffset && (!due.empty() || out.RepliesUsedUp())) {
      faultDue = false;
      if (script.fault == Fault::kClose) return close(true);
      std::this_thread::sleep_for(kPause);
      continue;
    }
    if (out.RepliesUsedUp() && !shutDown) {
      ::shutdown(conn, SHUT_WR);
      shutDown = true;
    }
    pollfd fds[2] = {
        {conn, static_cast<short>((reads ? POLLIN : 0) | (due.empty() ? 0 : POLLOUT)), 0},
        {m_wake[0], POLLIN, 0}};
    const int ready = awaitsClient ? PollBriefly(fds, 2) : Poll(fds, 2, kIdleMilliseconds);
    if (ready < 0 || (ready == 0 && !awaitsClient)) return close(false);
    if (ready == 0) {
      if (++idleLooks > kIdleLooks) return close(false);
      continue;
    }
    idleLooks = 0;
    if (reads && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n == 0) return reset();
      if (n < 0 && errno != EAGAIN && errno != EINTR) return close(true);
      if (n > 0) {
        received.append(buf, static_cast<std::size_t>(n));
        for (std::size_t lf; (lf = received.find('\n', lineStart)) != std::string::npos;
             lineStart = lf + 1) {
          std::size_t end = lf > lineStart && received[lf - 1] == '\r' ? lf - 1 : lf;
          requests.push_back(received.substr(lineStart, end - lineStart));
        }
      }
    }
    // A client that has gone shows itself as a failed send.
    if (!due.empty() && (fds[0].revents & (POLLOUT | POLLHUP | POLLERR))) {
      ssize_t n = ::send(conn, due.data(), due.size(), MSG_NOSIGNAL);
      if (n > 0) out.Advance(static_cast<std::size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR) return close(true);
    }
    if ((fds[1].revents & POLLIN) && (fds[0].revents & POLLIN) == 0) {
      // Stopping: a client that closed without the server noticing yet
      // ends the connection as usual; one that still holds it is given up.
      ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n > 0) received.append(buf, static_cast<std::size_t>(n));
      if (n == 0) return reset();
      return close(n < 0 && errno != EAGAIN);
    }
  }
}

Script ClosingAfter(std::vector<Reply> replies) {
  std::size_t size = 0;
  for (const Reply& reply : replies) size += reply.bytes.size();
  return Script{std::move(replies), Fault::kClose, size};
}

bool ShrinkClientSendBuffer(unsigned short port, int bytes) {
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
      continue;
    }
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
  }
  return false;
}

RefusingPort::RefusingPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in addr = LoopbackAddress();
  socklen_t len = sizeof addr;
  if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    Fail("refusing port: bind on loopback");
  }
  m_port = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() { ::close(m_socket); }
