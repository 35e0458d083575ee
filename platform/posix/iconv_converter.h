// One iconv conversion, opened once and used for many texts.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class IconvConverter {
 public:
  IconvConverter() = default;
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;
  ~IconvConverter() { Close(); }

  bool Open(const std::string& to, const std::string& from) {
    Close();
    m_cd = iconv_open(to.c_str(), from.c_str());
    return IsOpen();
  }
  bool IsOpen() const { return m_cd != kClosed; }

  // Back to the initial shift state.
  void Reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

  // Converts |in| onto the end of |out| as far as it can. Returns 0 when all
  // of it was converted, else the error (EILSEQ, EINVAL), |in| then starting
  // at the byte that stopped it.
  int Convert(std::string_view& in, std::string& out) {
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    for (;;) {
      const std::size_t used = out.size();
      // Three bytes out for each byte in hold every conversion to UTF-8;
      // one that needs more asks again.
      out.resize(used + left * 3 + 16);
      char* to = &out[used];
      std::size_t room = out.size() - used;
      const bool done = iconv(m_cd, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
      const int error = done ? 0 : errno;
      out.resize(out.size() - room);
      if (error == E2BIG) continue;
      in = std::string_view(from, left);
      return error;
    }
  }

 private:
  void Close() {
    if (IsOpen()) iconv_close(m_cd);
    m_cd = kClosed;
  }

  // What iconv_open returns when it fails.
  static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  iconv_t m_cd = kClosed;
};

}  // namespace platform
