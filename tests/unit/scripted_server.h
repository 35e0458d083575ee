// A scripted NNTP server for in-process tests: on an ephemeral loopback port
// it sends a greeting, then one reply per request line, and records every
// byte it receives.
#pragma once

#include <string>
#include <thread>
#include <vector>

class ScriptedServer {
 public:
  // A reply that ends with this text closes the connection after the
  // bytes before it.
  static const char kClose[];

  // replies[0] is the greeting; replies[i] answers the i-th request line.
  explicit ScriptedServer(std::vector<std::string> replies);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  unsigned short Port() const { return m_port; }
  // Everything received, once the client has closed the connection.
  std::string Received();

 private:
  void Serve();

  std::vector<std::string> m_replies;
  int m_listener = -1;
  unsigned short m_port = 0;
  std::string m_received;
  std::thread m_thread;
};

// A loopback port on which nothing listens.
unsigned short UnusedPort();
