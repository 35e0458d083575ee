// The byte stream beneath the news client: plain TCP, or TLS over it. A
// transport only sends and receives bytes; it knows nothing of lines or
// replies. Its socket is non-blocking: a call that cannot progress at once
// says so, and says what it waits for, so that one loop can wait on the
// socket with poll or select whichever transport is below.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include "posix/winsock.h"
#endif

namespace platform {

enum class IoStatus {
  kDone,        // |bytes| were sent or received (at least one)
  kWouldBlock,  // nothing could be done yet; wait for Wants()
  kClosed,      // the peer ended the stream in order
  kFailed,      // the stream is broken; nothing more will pass
};

struct IoResult {
  IoStatus status;
  std::size_t bytes;
};

// What the last kWouldBlock waits for. TLS may need to write while the
// caller reads, and to read while it writes.
enum class Readiness { kReadable, kWritable };

class Transport {
 public:
  Transport() = default;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;
  virtual ~Transport() = default;

  // Sends a part of |data|, perhaps all of it.
  virtual IoResult Send(const char* data, std::size_t size) = 0;
  // Receives what is ready, up to |size| bytes.
  virtual IoResult Receive(char* data, std::size_t size) = 0;
  virtual Readiness Wants() const = 0;
  // Received bytes held inside the transport (decrypted TLS records) that
  // the next Receive returns without the socket becoming readable.
  virtual bool HasBufferedInput() const { return false; }
  // Bytes taken by a Send that still wait inside the transport to go out
  // (a compressing transport's output): the caller waits for the socket to
  // take more, and each Send or Receive sends them on.
  virtual bool HasPendingOutput() const { return false; }
  virtual SOCKET Socket() const = 0;
  // Ends the stream: TLS sends its close_notify first; then the socket is
  // shut down and closed. Calls after it fail.
  virtual void Close() = 0;
};

}  // namespace platform
