// A relay on loopback that puts a distance between a client and a server:
// every chunk it receives, in either direction, is held for a fixed time
// and then passed on, in the order it came. Each side is read as soon as
// bytes arrive, so the relay adds the delay and nothing else (it never
// holds a sender back). The end of either side's sending is passed on after
// the same delay.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DelayRelay {
 public:
  // Listens on loopback port |port| (0: any free one) and relays every
  // connection to loopback port |upstream|, holding each chunk |oneWay|.
  DelayRelay(unsigned short port, unsigned short upstream, std::chrono::microseconds oneWay);
  ~DelayRelay();
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  // The port it listens on; 0 when it could not listen.
  unsigned short Port() const { return m_port; }

 private:
  struct Pipe;
  void Accept();

  int m_listener = -1;
  unsigned short m_port = 0;
  unsigned short m_upstream;
  std::chrono::microseconds m_oneWay;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Pipe>> m_pipes;
};
