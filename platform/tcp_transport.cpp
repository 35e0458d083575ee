/*
 * Adapts a connected socket, which it owns from construction on, to the Transport interface: a
 * call that would block records the readiness to wait for before it is tried again.
 */
#include "tcp_transport.h"

#include "system_sockets.h"

namespace platform {

namespace {

class TcpTransport final : public Transport {
 public:
  explicit TcpTransport(SOCKET connected) : m_socket(connected) {
    // The result is not examined: a socket that stays blocking still sends
    // and receives every byte, only its waits fall inside the calls.
    SetNonBlocking(m_socket);
  }
  ~TcpTransport() override { Close(); }

  IoResult Send(const char* data, std::size_t size) override {
    if (m_socket == INVALID_SOCKET) return {IoStatus::kFailed, 0};
    const IoResult result = SystemSend(m_socket, data, size);
    // Only a would-block result changes m_wants; after a success it still names the last direction
    // that blocked.
    if (result.status == IoStatus::kWouldBlock) m_wants = Readiness::kWritable;
    return result;
  }

  IoResult Receive(char* data, std::size_t size) override {
    if (m_socket == INVALID_SOCKET) return {IoStatus::kFailed, 0};
    const IoResult result = SystemReceive(m_socket, data, size);
    if (result.status == IoStatus::kWouldBlock) m_wants = Readiness::kReadable;
    return result;
  }

  Readiness Wants() const override { return m_wants; }
  SOCKET Socket() const override { return m_socket; }

  void Close() override {
    // Lets the destructor follow an explicit Close: a second system close could hit another socket
    // that has since been given the same descriptor number.
    if (m_socket == INVALID_SOCKET) return;
    SystemClose(m_socket);
    m_socket = INVALID_SOCKET;
  }

 private:
  SOCKET m_socket;
  Readiness m_wants = Readiness::kReadable;
};

}  // namespace

std::unique_ptr<Transport> MakeTcpTransport(SOCKET connected) {
  return std::make_unique<TcpTransport>(connected);
}

}  // namespace platform
