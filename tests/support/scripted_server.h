// The scripted NNTP server of the in-process tests and the fuzz targets. On an
// ephemeral loopback port it plays a script on every connection it accepts:
// the greeting, then one reply per request line it receives. It records
// every byte the client sends. A script can close the connection, or stop
// sending for a moment, once a chosen number of its bytes have gone out.
// When the replies are used up the server shuts its sending side down, so
// a client that reads on meets the end of the connection instead of
// waiting, and it records what the client still sends until the client
// closes.
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes the next bytes of a reply into |buf| (at most |capacity|); returns
// how many, 0 once the reply has ended.
using ReplyGenerator = std::function<std::size_t(char* buf, std::size_t capacity)>;

// One reply: fixed bytes, or bytes made while they are sent, so that a reply
// of hundreds of megabytes is never held whole.
struct Reply {
  Reply(std::string fixed) : bytes(std::move(fixed)) {}
  Reply(const char* fixed) : bytes(fixed) {}
  Reply(ReplyGenerator made) : generator(std::move(made)) {}

  std::string bytes;
  ReplyGenerator generator;  // when set, |bytes| is unused
};

// What befalls a connection once the fault offset is reached.
enum class Fault {
  kNone,
  kClose,  // the server closes the connection
  kPause,  // the server stops sending for a moment, then goes on
};

// What one connection plays.
struct Script {
  // replies[0] is the greeting; replies[i] answers the i-th request line.
  std::vector<Reply> replies;
  Fault fault = Fault::kNone;
  // The bytes sent before the fault, counted from the greeting's first. The
  // fault strikes when the next byte is due, or after the last reply when
  // the offset is the size of them all.
  std::size_t faultOffset = 0;
  // When set, answers each request line past those of |replies| (given
  // without its line end); the replies then never run out.
  std::function<Reply(const std::string& request)> answer{};
  // False: while a reply is being sent nothing is read, as a server does
  // that reads its next request only once its reply has gone out.
  bool readsWhileSending = true;
  // True: nothing is read until the client's end has acknowledged every
  // byte sent, that is, until the reader has taken in all the replies.
  bool readsOnceAllIsTaken = false;
  // When not 0, the sizes asked for the socket buffers of the server's end.
  // A receive buffer much below kSmallestReceiveBuffer makes Linux drop
  // segments that the window let in (their memory outgrows the buffer): the
  // client then resends them after a timeout that doubles each time, and the
  // stream stalls for seconds, more or less by kernel.
  int sendBuffer = 0;
  int receiveBuffer = 0;
  // The scripts of the connections after the first, in turn; the last one
  // plays on every connection after them. Empty: this script plays on
  // every connection. A later Script{} greets with the close alone, so a
  // reconnection fails at its logon.
  std::vector<Script> later{};
};

// The smallest receive buffer that loopback TCP fills without dropping what
// it let in.
constexpr int kSmallestReceiveBuffer = 32 * 1024;

class ScriptedServer {
 public:
  // Listens, and plays nothing until Play.
  ScriptedServer();
  // Listens and plays |replies| on every connection.
  explicit ScriptedServer(std::vector<Reply> replies);
  // Listens and plays |script| on every connection.
  explicit ScriptedServer(Script script);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  unsigned short Port() const { return m_port; }

  // Plays |script| on the connections accepted from now on; what was
  // recorded before is forgotten.
  void Play(Script script);
  // Stops playing once the connections already waiting are served; returns
  // how many connections were served.
  int Stop();

  // Every byte that connection |index| (0: the first) received, once that
  // connection has ended.
  std::string Received(std::size_t index = 0);

 private:
  void Serve();
  // Plays the script on one connection; false when the server is stopping
  // while the client still holds the connection.
  bool PlayConnection(int conn, const Script& script, std::string& received);

  int m_listener = -1;
  int m_wake[2] = {-1, -1};  // a pipe: a byte in it stops the serving thread
  unsigned short m_port = 0;
  Script m_script;
  std::thread m_thread;

  std::mutex m_mutex;
  std::condition_variable m_ended;
  std::vector<std::string> m_received;  // one entry for each ended connection
  bool m_serving = false;
};

// The script that plays |replies| and then closes the connection (fixed
// replies only).
Script ClosingAfter(std::vector<Reply> replies);

// |script| on the first connection; every later one is closed before its
// greeting, so that a reconnection fails with "Logon Error!".
inline Script RefusingReconnection(Script script) {
  script.later = {Script{}};
  return script;
}

// Makes the send buffer of this process's socket connected to loopback port
// |port| (the client's end) |bytes| long, so that what the client sends
// ahead cannot all wait in it; false when there is no such socket.
bool ShrinkClientSendBuffer(unsigned short port, int bytes);

// The IPv4 loopback address with |port| (0: any port, for a bind).
sockaddr_in LoopbackAddress(unsigned short port = 0);

// A socket listening on an ephemeral loopback port, which it puts in |port|;
// -1 when it cannot listen.
int ListenOnLoopback(unsigned short& port, int backlog);

// A loopback port on which nothing listens, for as long as the object
// lives: it is bound, without listening, so that no other socket can take it
// and every connection to it is refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  unsigned short Number() const { return m_port; }

 private:
  int m_socket = -1;
  unsigned short m_port = 0;
};
