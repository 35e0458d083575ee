// A relay on loopback that puts a distance between a client and a server:
// every chunk it receives, in either direction, is held for a fixed time
// and then passed on, in the order it came. Each side is read as soon as
// bytes arrive, so the relay adds the delay and nothing else (it never
// holds a sender back) and acknowledged at once. The end of either side's
// sending is passed on after the same delay.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DelayRelay {
 public:
  // An IPv4 address and port, the address in host byte order.
  struct Address {
    std::uint32_t ip;
    unsigned short port;
  };

  // Listens on |listen| (port 0: any free one) and relays every connection
  // to |upstream|, holding each chunk |oneWay|.
  DelayRelay(Address listen, Address upstream, std::chrono::microseconds oneWay);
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
  Address m_upstream;
  std::chrono::microseconds m_oneWay;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Pipe>> m_pipes;
};
