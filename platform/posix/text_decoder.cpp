// The character sets that iconv decodes.
#include "../text_decoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "../console_charset.h"

namespace platform {

namespace {

// Glibc's EUC-JP lacks the rows that Windows adds; its EUC-JP-MS has them,
// and maps the rest as code page 932 does.
const char* IconvName(const std::string& normalized, const std::string& name) {
  if (normalized == "EUCJP" || normalized == "XEUCJP" || normalized == "CSEUCPKDFMTJAPANESE")
    return "EUC-JP-MS";
  return name.c_str();
}

class IconvDecoder final : public TextDecoder {
 public:
  IconvDecoder(iconv_t cd, bool shiftJis) : m_cd(cd), m_shiftJis(shiftJis) {}
  IconvDecoder(const IconvDecoder&) = delete;
  IconvDecoder& operator=(const IconvDecoder&) = delete;
  ~IconvDecoder() override { iconv_close(m_cd); }

  void Feed(std::string_view bytes, std::string& utf8) override {
    std::string joined;
    if (!m_cut.empty()) {
      joined = m_cut + std::string(bytes);
      m_cut.clear();
      bytes = joined;
    }
    while (!bytes.empty()) {
      const int error = Convert(bytes, utf8);
      if (error == EINVAL) {
        m_cut.assign(bytes);
        return;
      }
      if (error != EILSEQ) return;
      utf8.append(kReplacementCharacter);
      bytes.remove_prefix(BrokenLength(bytes));
    }
  }

  void Finish(std::string& utf8) override {
    if (!m_cut.empty()) utf8.append(kReplacementCharacter);
    m_cut.clear();
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  // Converts as much of |in| as iconv takes; 0 when all of it, else errno.
  int Convert(std::string_view& in, std::string& out) {
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    for (;;) {
      const std::size_t used = out.size();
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

  // The bytes that one U+FFFD stands for: a code page 932 pair whose second
  // byte could follow its first (a character the code page leaves
  // unassigned) is one character; anything else one byte.
  std::size_t BrokenLength(std::string_view bytes) const {
    if (!m_shiftJis || bytes.size() < 2) return 1;
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    const unsigned char trail = static_cast<unsigned char>(bytes[1]);
    return IsShiftJisLeadByte(lead) && trail >= 0x40 && trail <= 0xfc && trail != 0x7f ? 2 : 1;
  }

  iconv_t m_cd;
  bool m_shiftJis;
  std::string m_cut;
};

}  // namespace

std::unique_ptr<TextDecoder> OpenSystemDecoder(const std::string& normalized,
                                               const std::string& name) {
  iconv_t cd = iconv_open("UTF-8", IconvName(normalized, name));
  if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return nullptr;
  return std::make_unique<IconvDecoder>(cd, normalized == "CP932");
}

}  // namespace platform
