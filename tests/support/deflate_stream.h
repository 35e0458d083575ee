// The server's side of COMPRESS DEFLATE for the tests: raw DEFLATE made in
// one stream, a sync flush after each piece, as a server sends its replies;
// and the inflating of what the client sent.
#pragma once

#include <memory>
#include <string>

class DeflateStream {
 public:
  DeflateStream();
  ~DeflateStream();
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  // |plain| deflated after everything before it, ended by a sync flush.
  std::string Next(const std::string& plain);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// The plain bytes of a raw DEFLATE stream (as far as it is whole), or
// "<corrupt>" when it is not DEFLATE.
std::string Inflated(const std::string& deflated);
