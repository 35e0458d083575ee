// The character sets that iconv decodes.
#include "../text_decoder.h"

#include <iconv.h>

#include <cerrno>

#include "../console_charset.h"
#include "iconv_converter.h"

namespace platform {

namespace {

// A name that can only be a character set's: letters, digits and a few
// marks, of a sensible length. iconv reads more into a name than the set
// ("UTF-8//TRANSLIT", a file of a module), so nothing else reaches it.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
    if (!plain) return false;
  }
  return true;
}

// Glibc's EUC-JP lacks the rows that Windows adds; its EUC-JP-MS has them,
// and maps the rest as code page 932 does.
const char* IconvName(const std::string& normalized, const std::string& name) {
  if (normalized == "EUCJP") return "EUC-JP-MS";
  if (normalized == "CP932") return "CP932";
  return name.c_str();
}

bool OpenFromName(IconvConverter& iconv, const std::string& normalized, const std::string& name) {
  return IsPlainName(name) && iconv.Open("UTF-8", IconvName(normalized, name));
}

class IconvDecoder final : public TextDecoder {
 public:
  explicit IconvDecoder(bool shiftJis) : m_shiftJis(shiftJis) {}

  bool Open(const std::string& normalized, const std::string& name) {
    return OpenFromName(m_iconv, normalized, name);
  }

  void Feed(std::string_view bytes, std::string& utf8) override {
    std::string joined;
    bytes = m_cut.Before(bytes, joined);
    while (!bytes.empty()) {
      const int error = m_iconv.Convert(bytes, utf8);
      if (error == EINVAL) {
        m_cut.Hold(bytes);
        return;
      }
      if (error != EILSEQ) return;
      utf8.append(kReplacementCharacter);
      bytes.remove_prefix(BrokenLength(bytes));
    }
  }

  void Finish(std::string& utf8) override {
    m_cut.Finish(utf8);
    m_iconv.Reset();
  }

 private:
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
};

class IconvTextConverter final : public TextConverter {
 public:
  bool Open(const std::string& normalized, const std::string& name) {
    return OpenFromName(m_iconv, normalized, name);
  }

  bool Convert(std::string_view bytes, std::string& utf8) override {
    const std::size_t used = utf8.size();
    const bool whole = m_iconv.Convert(bytes, utf8) == 0;
    m_iconv.Reset();
    if (!whole) utf8.resize(used);
    return whole;
  }

 private:
  IconvConverter m_iconv;
};

}  // namespace

std::unique_ptr<TextDecoder> OpenSystemDecoder(const std::string& normalized,
                                               const std::string& name) {
  auto decoder = std::make_unique<IconvDecoder>(normalized == "CP932");
  if (!decoder->Open(normalized, name)) return nullptr;
  return decoder;
}

std::unique_ptr<TextConverter> OpenSystemConverter(const std::string& normalized,
                                                   const std::string& name) {
  auto converter = std::make_unique<IconvTextConverter>();
  if (!converter->Open(normalized, name)) return nullptr;
  return converter;
}

}  // namespace platform
