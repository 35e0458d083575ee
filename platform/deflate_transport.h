// COMPRESS DEFLATE (RFC 8054) as a transport over another: what is sent is
// deflated (raw DEFLATE, RFC 1951) and flushed at the end of each send, so
// that a request reaches the server whole; what is received is inflated.
// The line reader above sees plain bytes as before.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "transport.h"

namespace platform {

class DeflateTransport final : public Transport {
 public:
  // Over |inner|, whose stream from now on is compressed both ways.
  // |received| holds bytes already received from it, after the reply that
  // turned compression on: they are the first of the compressed stream.
  // Null when zlib could not be set up.
  static std::unique_ptr<DeflateTransport> Make(std::unique_ptr<Transport> inner,
                                                std::string_view received);
  ~DeflateTransport() override;

  // Takes as much of |data| as can be deflated after what waits to go out,
  // once that has gone; what the inner transport does not take at once goes
  // out at the next Send or Receive (HasPendingOutput).
  IoResult Send(const char* data, std::size_t size) override;
  // kFailed when the stream is corrupt, or when the inner stream ends (is
  // closed, or fails, as by a reset) in the middle of a block: Broken then
  // says so. kClosed when it is closed where a flush ended.
  IoResult Receive(char* data, std::size_t size) override;
  Readiness Wants() const override { return m_wants; }
  bool HasBufferedInput() const override;
  bool HasPendingOutput() const override { return m_outSent < m_out.size(); }
  SOCKET Socket() const override { return m_inner->Socket(); }
  void Close() override { m_inner->Close(); }

  // Whether the compressed stream from the server was corrupt or cut off.
  bool Broken() const { return m_broken; }
  // Whether it was corrupt: bytes came that do not inflate. A stream only
  // cut off is a lost connection, not a server whose compression fails.
  bool Corrupt() const { return m_corrupt; }

 private:
  struct Streams;
  explicit DeflateTransport(std::unique_ptr<Transport> inner);
  // Sends what waits to go out, as far as the inner transport takes it;
  // false when it broke.
  bool SendPending();
  // Inflates from what has been received into |data|.
  std::size_t Inflate(char* data, std::size_t size);

  std::unique_ptr<Transport> m_inner;
  std::unique_ptr<Streams> m_streams;
  std::string m_in;  // received, not yet inflated: m_inUsed..
  std::size_t m_inUsed = 0;
  std::string m_out;  // deflated, not yet sent: m_outSent..
  std::size_t m_outSent = 0;
  // Whether the inflater stopped where a block ended, as it does after each
  // of the server's flushes; nothing received yet counts as such a place.
  bool m_atBlockEnd = true;
  bool m_outputFull = false;  // the last inflate filled what it was given
  bool m_consumed = false;    // the last inflate took input
  bool m_ended = false;       // the compressed stream has ended (Z_STREAM_END)
  bool m_broken = false;
  bool m_corrupt = false;
  bool m_sendBroken = false;
  Readiness m_wants = Readiness::kReadable;
};

}  // namespace platform
