// A transport without a network, for the tests of the connection: it hands
// out the bytes a test scripts, in the pieces the test chooses, records
// every byte sent, and can make any call wait, end the stream or fail.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/transport.h"

class TestTransport final : public platform::Transport {
 public:
  // What one call meets.
  struct Step {
    platform::IoStatus status;
    std::string bytes;  // for kDone: what Receive delivers
  };

  TestTransport();
  ~TestTransport() override;

  // Receive: each call takes the next step; bytes beyond the size asked for
  // stay for the next call. With no steps left, the stream has ended.
  std::deque<Step> incoming;
  // Send: the outcomes of the next calls (kDone means: take what |sendPiece|
  // allows); with none left, every call takes what |sendPiece| allows.
  std::deque<platform::IoStatus> sendOutcomes;
  std::size_t sendPiece = static_cast<std::size_t>(-1);

  // Every byte sent; the calls made; the sizes receives asked for.
  std::string sent;
  int receives = 0;
  int sends = 0;
  mutable int waits = 0;  // calls of Wants, which the connection asks before each wait
  std::size_t largestReceive = 0;
  // Where the bytes offered to each send lay: the sender's own buffer, for
  // the tests that look at what it leaves there once the send is done.
  std::vector<std::string_view> offered;
  bool closed = false;

  // Scripts |bytes| as one receive each of |piece| bytes (all at once: 0).
  void Deliver(const std::string& bytes, std::size_t piece = 0);

  platform::IoResult Send(const char* data, std::size_t size) override;
  platform::IoResult Receive(char* data, std::size_t size) override;
  platform::Readiness Wants() const override;
  // A socket that is always ready both ways, so that the connection's waits
  // return at once.
  SOCKET Socket() const override { return m_ready; }
  void Close() override { closed = true; }

 private:
  SOCKET m_ready = INVALID_SOCKET;
  SOCKET m_peer = INVALID_SOCKET;
  platform::Readiness m_wants = platform::Readiness::kReadable;
};
