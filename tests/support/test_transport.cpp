#include "test_transport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

TestTransport::TestTransport() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
    m_ready = fds[0];
    m_peer = fds[1];
    // One byte waiting: readable; an almost empty buffer: writable.
    if (::write(m_peer, "r", 1) != 1) m_ready = INVALID_SOCKET;
  }
}

TestTransport::~TestTransport() {
  if (m_ready != INVALID_SOCKET) ::close(m_ready);
  if (m_peer != INVALID_SOCKET) ::close(m_peer);
}

void TestTransport::Deliver(const std::string& bytes, std::size_t piece) {
  if (piece == 0) piece = std::max<std::size_t>(bytes.size(), 1);
  // Ten bytes in pieces of 4 become steps of 4, 4 and 2; an empty string adds no step.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    incoming.push_back({platform::IoStatus::kDone, bytes.substr(at, piece)});
  }
}

platform::IoResult TestTransport::Send(const char* data, std::size_t size) {
  ++sends;
  offered.emplace_back(data, size);
  platform::IoStatus status = platform::IoStatus::kDone;
  if (!sendOutcomes.empty()) {
    status = sendOutcomes.front();
    sendOutcomes.pop_front();
  }
  if (status != platform::IoStatus::kDone) {
    if (status == platform::IoStatus::kWouldBlock) m_wants = platform::Readiness::kWritable;
    return {status, 0};
  }
  const std::size_t n = std::min(size, sendPiece);
  sent.append(data, n);
  return {status, n};
}

platform::IoResult TestTransport::Receive(char* data, std::size_t size) {
  ++receives;
  largestReceive = std::max(largestReceive, size);
  if (incoming.empty()) return {platform::IoStatus::kClosed, 0};
  Step& step = incoming.front();
  if (step.status != platform::IoStatus::kDone) {
    const platform::IoStatus status = step.status;
    incoming.pop_front();
    if (status == platform::IoStatus::kWouldBlock) m_wants = platform::Readiness::kReadable;
    return {status, 0};
  }
  const std::size_t n = std::min(size, step.bytes.size());
  std::memcpy(data, step.bytes.data(), n);
  step.bytes.erase(0, n);
  // A used-up step goes at once, or the next call would report kDone with no bytes.
  if (step.bytes.empty()) incoming.pop_front();
  return {platform::IoStatus::kDone, n};
}

platform::Readiness TestTransport::Wants() const {
  ++waits;
  return m_wants;
}
