// A news server for the fuzz targets: on an ephemeral loopback port it
// answers every connection with a fixed stream of bytes, whatever the client
// sends, then shuts its side down and reads until the client closes. The
// client's requests are read and dropped all the while, so neither side can
// block the other.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class FeedServer {
 public:
  FeedServer();
  ~FeedServer();
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  unsigned short Port() const { return m_port; }

  // Serves the connections opened from now on: the i-th gets streams[i], and
  // those after the last stream get the last one again.
  void Start(std::vector<std::string> streams);
  // Stops serving, once the client has closed its connection. Returns the
  // number of connections served.
  int Stop();

 private:
  void Serve();
  // False when the connection had to be given up (nothing happened for ten
  // seconds, or the server is stopping).
  bool ServeConnection(int conn, const std::string& stream);

  int m_listener = -1;
  int m_wake[2] = {-1, -1};  // a pipe: a byte in it stops the serving thread
  unsigned short m_port = 0;
  std::vector<std::string> m_streams;
  int m_served = 0;
  std::thread m_thread;
};
