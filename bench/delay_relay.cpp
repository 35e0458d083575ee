#include "delay_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int Socket(DelayRelay::Address address, bool listening) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(address.ip);
  addr.sin_port = htons(address.port);
  int on = 1;
  bool ok;
  if (listening) {
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 64) == 0;
  } else {
    ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// One direction of one connection: a reader that takes every chunk as it
// comes and stamps it, and a writer that passes it on when it is due.
struct DelayRelay::Pipe {
  Pipe(int from, int to, std::chrono::microseconds oneWay) : from(from), to(to), oneWay(oneWay) {
    writer = std::thread([this] { Write(); });
    reader = std::thread([this] { Read(); });
  }
  // The relay shuts every socket down first, so that no thread is left
  // waiting on one.
  ~Pipe() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    more.notify_all();
    reader.join();
    writer.join();
  }

  struct Chunk {
    Clock::time_point due;
    std::string bytes;  // empty: the sender has ended
  };

  void Read() {
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(from, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      // A path through the network holds no acknowledgement back: without
      // this the sender's Nagle rule would wait for the relay's delayed
      // one, a delay of the relay's own. Linux drops the request by itself,
      // so it is made after every receive.
      int on = 1;
      ::setsockopt(from, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
      Chunk chunk{Clock::now() + oneWay,
                  n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : ""};
      {
        std::lock_guard<std::mutex> lock(mutex);
        chunks.push_back(std::move(chunk));
      }
      more.notify_all();
      if (n <= 0) return;
    }
  }

  void Write() {
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock<std::mutex> lock(mutex);
        more.wait(lock, [this] { return stopping || !chunks.empty(); });
        if (stopping) return;
        chunk = std::move(chunks.front());
        chunks.pop_front();
      }
      std::this_thread::sleep_until(chunk.due);
      if (chunk.bytes.empty()) {
        ::shutdown(to, SHUT_WR);
        return;
      }
      for (std::size_t at = 0; at < chunk.bytes.size();) {
        ssize_t n = ::send(to, chunk.bytes.data() + at, chunk.bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ::shutdown(from, SHUT_RD);
          return;
        }
        at += static_cast<std::size_t>(n);
      }
    }
  }

  int from, to;
  std::chrono::microseconds oneWay;
  std::mutex mutex;
  std::condition_variable more;
  std::deque<Chunk> chunks;
  bool stopping = false;
  std::thread writer, reader;
};

DelayRelay::DelayRelay(Address listen, Address upstream, std::chrono::microseconds oneWay)
    : m_upstream(upstream), m_oneWay(oneWay) {
  m_listener = Socket(listen, true);
  if (m_listener < 0) return;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  m_acceptor = std::thread([this] { Accept(); });
}

DelayRelay::~DelayRelay() {
  m_stopping = true;
  if (m_listener >= 0) ::shutdown(m_listener, SHUT_RDWR);
  if (m_acceptor.joinable()) m_acceptor.join();
  std::vector<int> sockets;
  for (const auto& pipe : m_pipes) sockets.push_back(pipe->from);
  for (int fd : sockets) ::shutdown(fd, SHUT_RDWR);
  m_pipes.clear();
  for (int fd : sockets) ::close(fd);
  if (m_listener >= 0) ::close(m_listener);
}

void DelayRelay::Accept() {
  while (!m_stopping) {
    int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    int server = Socket(m_upstream, false);
    if (server < 0) {
      ::close(client);
      continue;
    }
    // Each chunk goes on as one piece the moment it is due.
    int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pipes.push_back(std::make_unique<Pipe>(client, server, m_oneWay));
    m_pipes.push_back(std::make_unique<Pipe>(server, client, m_oneWay));
  }
}
