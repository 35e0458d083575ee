// UTF-8 into the character sets that iconv writes.
#include "../text_encoder.h"

#include <cerrno>

#include "../utf8_lead.h"
#include "iconv_converter.h"

namespace platform {

namespace {

class IconvEncoder final : public TextEncoder {
 public:
  bool Open(const std::string& name) { return m_iconv.Open(name, "UTF-8"); }

  bool Encode(std::string_view utf8, std::string& out) override {
    bool whole = true;
    for (int error; (error = m_iconv.Convert(utf8, out)) != 0;) {
      whole = false;
      if (error != EILSEQ || utf8.empty()) break;
      out += '?';
      utf8.remove_prefix(Utf8CharacterLength(static_cast<unsigned char>(utf8[0])));
    }
    m_iconv.Reset();
    return whole;
  }

 private:
  IconvConverter m_iconv;
};

}  // namespace

std::unique_ptr<TextEncoder> OpenSystemEncoder(const std::string& name) {
  auto encoder = std::make_unique<IconvEncoder>();
  if (!encoder->Open(name)) return nullptr;
  return encoder;
}

}  // namespace platform
