// The connect: non-blocking, each address in turn with a staggered start,
// within the wait limits. One path for both systems, in Winsock's terms
// (posix/winsock.h supplies them on POSIX).
#include <algorithm>

#include "bounded_wait.h"
#include "socket_address.h"
#include "system_sockets.h"
#include "tcp_transport.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

enum class Start { kConnected, kPending, kFailed };

// Starts the connect of a new socket, |s|, to |address|; a socket that
// failed is closed.
Start StartConnect(const ServerAddress& address, SOCKET& s) {
  sockaddr_storage server;
  const socklen_t length = ToSockaddr(address, server);
  if (length == 0) return Start::kFailed;
  s = socket(server.ss_family, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return Start::kFailed;
  // Any local address of the family, any port; the result is not examined:
  // a socket that cannot bind fails to connect.
  ServerAddress any;
  any.family = address.family;
  sockaddr_storage local;
  bind(s, reinterpret_cast<const sockaddr*>(&local), ToSockaddr(any, local));
  if (SetNonBlocking(s)) {
    if (connect(s, reinterpret_cast<const sockaddr*>(&server), length) == 0) {
      return Start::kConnected;
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEINTR) {
      return Start::kPending;
    }
  }
  SystemClose(s);
  return Start::kFailed;
}

// Whether the connect of |s|, which the wait found ended, succeeded.
bool Connected(SOCKET s) {
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
         error == 0;
}

// The connects under way, each with the index of its address; what is
// neither taken nor dropped is closed with them.
class Attempts {
 public:
  Attempts() = default;
  Attempts(const Attempts&) = delete;
  Attempts& operator=(const Attempts&) = delete;
  ~Attempts() {
    for (const SOCKET s : m_sockets) SystemClose(s);
  }

  void Add(SOCKET s, std::size_t address) {
    m_sockets.push_back(s);
    m_addresses.push_back(address);
  }
  bool Empty() const { return m_sockets.empty(); }
  const std::vector<SOCKET>& Sockets() const { return m_sockets; }
  std::size_t Address(std::size_t i) const { return m_addresses[i]; }

  // Hands attempt |i|'s socket over to the caller.
  SOCKET Take(std::size_t i) {
    const SOCKET s = m_sockets[i];
    Remove(i);
    return s;
  }
  void Drop(std::size_t i) { SystemClose(Take(i)); }

 private:
  void Remove(std::size_t i) {
    m_sockets.erase(m_sockets.begin() + static_cast<std::ptrdiff_t>(i));
    m_addresses.erase(m_addresses.begin() + static_cast<std::ptrdiff_t>(i));
  }

  std::vector<SOCKET> m_sockets;
  std::vector<std::size_t> m_addresses;
};

ConnectOutcome FromWait(WaitOutcome outcome) {
  switch (outcome) {
    case WaitOutcome::kTimedOut:
      return ConnectOutcome::kTimedOut;
    case WaitOutcome::kStopped:
      return ConnectOutcome::kStopped;
    case WaitOutcome::kReady:
    case WaitOutcome::kFailed:
      break;
  }
  return ConnectOutcome::kFailed;
}

}  // namespace

ConnectOutcome ConnectTo(const std::vector<ServerAddress>& addresses, SOCKET& connected,
                         std::size_t& reached) {
  connected = INVALID_SOCKET;
  const WaitSpan span;
  Attempts attempts;
  std::size_t next = 0;
  Clock::time_point nextStart = Clock::now();
  std::vector<SocketReady> ready;
  for (;;) {
    // The next address when its time has come, and at once while none is
    // under way: one that fails at once hands on to the next at once.
    while (next < addresses.size() && (attempts.Empty() || Clock::now() >= nextStart)) {
      SOCKET s = INVALID_SOCKET;
      const std::size_t index = next++;
      const Start start = StartConnect(addresses[index], s);
      if (start == Start::kConnected) {
        connected = s;
        reached = index;
        return ConnectOutcome::kConnected;
      }
      if (start == Start::kPending) {
        attempts.Add(s, index);
        nextStart = Clock::now() + kConnectionAttemptDelay;
      }
    }
    if (attempts.Empty()) return ConnectOutcome::kFailed;
    const Clock::time_point wakeUp = next < addresses.size() ? nextStart : Clock::time_point::max();
    const WaitOutcome outcome = span.WaitWritable(attempts.Sockets(), wakeUp, ready);
    if (outcome != WaitOutcome::kReady) return FromWait(outcome);
    // Of those that ended, the earliest address that connected wins; the
    // ones that failed are closed, and the next address starts at once.
    for (std::size_t i = 0; i < ready.size(); ++i) {
      if (ready[i].writable && Connected(attempts.Sockets()[i])) {
        reached = attempts.Address(i);
        connected = attempts.Take(i);
        return ConnectOutcome::kConnected;
      }
    }
    for (std::size_t i = ready.size(); i-- > 0;) {
      if (!ready[i].writable) continue;
      attempts.Drop(i);
      nextStart = Clock::now();
    }
  }
}

}  // namespace platform
