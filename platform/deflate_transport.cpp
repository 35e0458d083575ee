#include "deflate_transport.h"

#include <zlib.h>

#include <algorithm>

#include "secret.h"

namespace platform {

namespace {

// The most of a Send deflated at once, and of one receive from beneath.
constexpr std::size_t kSendPiece = 16 * 1024;
constexpr std::size_t kReceivePiece = 16 * 1024;
// Raw DEFLATE, no zlib header: RFC 8054, 2.2.2; the largest window.
constexpr int kRawWindowBits = -15;
// inflate's data_type bit: it stopped right after a block.
constexpr int kAtBlockEnd = 128;

}  // namespace

struct DeflateTransport::Streams {
  z_stream deflater{};
  z_stream inflater{};
  bool deflaterReady = false;
  bool inflaterReady = false;

  ~Streams() {
    if (deflaterReady) deflateEnd(&deflater);
    if (inflaterReady) inflateEnd(&inflater);
  }
};

DeflateTransport::DeflateTransport(std::unique_ptr<Transport> inner)
    : m_inner(std::move(inner)), m_streams(std::make_unique<Streams>()) {}

DeflateTransport::~DeflateTransport() = default;

std::unique_ptr<DeflateTransport> DeflateTransport::Make(std::unique_ptr<Transport> inner,
                                                         std::string_view received) {
  std::unique_ptr<DeflateTransport> transport(new DeflateTransport(std::move(inner)));
  Streams& streams = *transport->m_streams;
  streams.deflaterReady = deflateInit2(&streams.deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                       kRawWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  streams.inflaterReady = inflateInit2(&streams.inflater, kRawWindowBits) == Z_OK;
  if (!streams.deflaterReady || !streams.inflaterReady) return nullptr;
  transport->m_in.assign(received.data(), received.size());
  return transport;
}

bool DeflateTransport::SendPending() {
  while (m_outSent < m_out.size()) {
    const IoResult sent = m_inner->Send(m_out.data() + m_outSent, m_out.size() - m_outSent);
    if (sent.status == IoStatus::kDone && sent.bytes > 0) {
      m_outSent += std::min(sent.bytes, m_out.size() - m_outSent);
    } else if (sent.status == IoStatus::kWouldBlock) {
      m_wants = m_inner->Wants();
      return true;
    } else {
      m_sendBroken = true;
      return false;
    }
  }
  // A request may have held a password: its deflated bytes do not stay.
  WipeSecret(m_out);
  m_out.clear();
  m_outSent = 0;
  return true;
}

IoResult DeflateTransport::Send(const char* data, std::size_t size) {
  if (m_sendBroken || !SendPending()) return {IoStatus::kFailed, 0};
  if (HasPendingOutput()) return {IoStatus::kWouldBlock, 0};
  if (size == 0) return {IoStatus::kDone, 0};
  const std::size_t taken = std::min(size, kSendPiece);
  z_stream& z = m_streams->deflater;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(taken);
  // A flush at the end of every send: the server must see each request
  // whole, without waiting for more.
  do {
    const std::size_t at = m_out.size();
    m_out.resize(at + deflateBound(&z, z.avail_in) + 16);
    z.next_out = reinterpret_cast<Bytef*>(&m_out[at]);
    z.avail_out = static_cast<uInt>(m_out.size() - at);
    if (deflate(&z, Z_SYNC_FLUSH) == Z_STREAM_ERROR) {
      m_sendBroken = true;
      return {IoStatus::kFailed, 0};
    }
    m_out.resize(m_out.size() - z.avail_out);
  } while (z.avail_out == 0 || z.avail_in > 0);
  if (!SendPending()) return {IoStatus::kFailed, 0};
  return {IoStatus::kDone, taken};
}

std::size_t DeflateTransport::Inflate(char* data, std::size_t size) {
  // Called with no input too: after a reply that filled the buffer, the
  // inflater may hold the rest of a copy.
  m_consumed = false;
  if (size == 0 || (m_inUsed == m_in.size() && !m_outputFull)) return 0;
  z_stream& z = m_streams->inflater;
  z.next_in = reinterpret_cast<Bytef*>(m_in.data() + m_inUsed);
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(m_in.size() - m_inUsed, UINT32_MAX));
  z.next_out = reinterpret_cast<Bytef*>(data);
  z.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
  const std::size_t before = m_inUsed;
  // Z_BLOCK: it stops at the end of each block, so that data_type tells
  // whether the stream so far ends where a block (a flush) ended.
  const int result = inflate(&z, Z_BLOCK);
  m_inUsed = m_in.size() - z.avail_in;
  m_consumed = m_inUsed > before;
  const std::size_t produced = std::min<std::size_t>(size, UINT32_MAX) - z.avail_out;
  m_atBlockEnd = (z.data_type & kAtBlockEnd) != 0;
  m_outputFull = z.avail_out == 0;
  if (result == Z_STREAM_END) {
    m_ended = true;
  } else if (result != Z_OK && result != Z_BUF_ERROR) {
    m_broken = true;
    m_corrupt = true;
  }
  if (m_inUsed == m_in.size()) {
    m_in.clear();
    m_inUsed = 0;
  }
  return produced;
}

IoResult DeflateTransport::Receive(char* data, std::size_t size) {
  if (m_broken) return {IoStatus::kFailed, 0};
  // A request deflated earlier may still wait to go out: its reply is what
  // this receive waits for.
  SendPending();
  for (;;) {
    const std::size_t produced = Inflate(data, size);
    if (m_broken) return {IoStatus::kFailed, 0};
    if (produced > 0) return {IoStatus::kDone, produced};
    if (m_ended) return {IoStatus::kClosed, 0};
    // A block ended without output (a flush): the next one may follow.
    if (m_consumed && m_inUsed < m_in.size()) continue;
    if (m_inUsed > 0 && m_inUsed * 2 > m_in.size()) {
      m_in.erase(0, m_inUsed);
      m_inUsed = 0;
    }
    const std::size_t at = m_in.size();
    m_in.resize(at + kReceivePiece);
    const IoResult got = m_inner->Receive(&m_in[at], kReceivePiece);
    m_in.resize(at + (got.status == IoStatus::kDone ? got.bytes : 0));
    switch (got.status) {
      case IoStatus::kDone:
        continue;
      case IoStatus::kWouldBlock:
        m_wants = m_inner->Wants();
        return got;
      case IoStatus::kClosed:
      case IoStatus::kFailed:
        // Cut off inside a block, by a close or by a reset alike: the rest
        // of a reply is lost.
        if (!m_atBlockEnd || m_inUsed < m_in.size()) {
          m_broken = true;
          return {IoStatus::kFailed, 0};
        }
        return got;
    }
  }
}

bool DeflateTransport::HasBufferedInput() const {
  return m_inUsed < m_in.size() || m_outputFull || m_inner->HasBufferedInput();
}

}  // namespace platform
