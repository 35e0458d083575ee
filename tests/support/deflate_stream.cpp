#include "deflate_stream.h"

#include <zlib.h>

struct DeflateStream::State {
  z_stream z{};
};

DeflateStream::DeflateStream() : m_state(std::make_unique<State>()) {
  deflateInit2(&m_state->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
}

DeflateStream::~DeflateStream() { deflateEnd(&m_state->z); }

std::string DeflateStream::Next(const std::string& plain) {
  z_stream& z = m_state->z;
  std::string out(deflateBound(&z, plain.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_SYNC_FLUSH);
  out.resize(out.size() - z.avail_out);
  return out;
}

std::string Inflated(const std::string& deflated) {
  z_stream z{};
  inflateInit2(&z, -15);
  std::string plain;
  char buffer[4096];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  int result = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_SYNC_FLUSH);
    plain.append(buffer, sizeof buffer - z.avail_out);
  } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
  inflateEnd(&z);
  if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END) return "<corrupt>";
  return plain;
}
