// The character sets that iconv decodes.
#include "../text_decoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "../console_charset.h"
#include "iconv_converter.h"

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
  explicit IconvDecoder(bool shiftJis) : m_shiftJis(shiftJis) {}

  bool Open(const std::string& from) { return m_iconv.Open("UTF-8", from); }

  void Feed(std::string_view bytes, std::string& utf8) override {
    std::string joined;
    bytes = m_cut.Before(bytes, joined);
    m_converted.clear();
    Convert(bytes);
    // Not every module of iconv keeps to Unicode: glibc's UTF-8 module,
    // reached by names it takes for UTF-8 such as "UTF+8", passes the old
    // five- and six-byte forms. What it gives is read as UTF-8 once more.
    AppendUtf8(m_converted, true, utf8);
  }

  void Finish(std::string& utf8) override {
    m_cut.Finish(utf8);
    m_iconv.Reset();
  }

 private:
  // Converts |bytes| onto m_converted, a broken character as U+FFFD, and
  // holds the start of one they cut off.
  void Convert(std::string_view bytes) {
    while (!bytes.empty()) {
      const int error = m_iconv.Convert(bytes, m_converted);
      if (error == EINVAL) {
        m_cut.Hold(bytes);
        return;
      }
      if (error != EILSEQ) return;
      m_converted.append(kReplacementCharacter);
      bytes.remove_prefix(BrokenLength(bytes));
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

  IconvConverter m_iconv;
  bool m_shiftJis;
  HeldCharacterStart m_cut;
  std::string m_converted;  // what iconv gave for the bytes being fed
};

}  // namespace

std::unique_ptr<TextDecoder> OpenSystemDecoder(const std::string& normalized,
                                               const std::string& name) {
  auto decoder = std::make_unique<IconvDecoder>(normalized == "CP932");
  if (!decoder->Open(IconvName(normalized, name))) return nullptr;
  return decoder;
}

}  // namespace platform
