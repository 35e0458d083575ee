#include "charset.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "../platform/ascii.h"
#include "iso2022_jp.h"
#include "iso2022_runs.h"
#include "utf8.h"

namespace view {

namespace {

using platform::kReplacementCharacter;
using platform::TextDecoder;

// The character sets whose names MIME and the newsreaders give in more than
// one way, by the one name each is known by here (normalized).
struct Aliases {
  const char* name;
  std::initializer_list<const char*> aliases;
};

const Aliases kAliases[] = {
    {"UTF8", {"UNICODE11UTF8", "CSUTF8"}},
    {"USASCII", {"ASCII", "ANSIX3.41968", "US", "CSASCII", "ISO646US"}},
    {"ISO2022JP",
     {"CSISO2022JP", "ISO2022JP1", "ISO2022JP2", "CSISO2022JP2", "ISO2022JP3", "ISO2022JP2004",
      "ISO2022JPMS", "CP50220", "CP50221", "CP50222"}},
    {"CP932",
     {"SHIFTJIS", "SJIS", "XSJIS", "MS932", "WINDOWS31J", "MSKANJI", "CSSHIFTJIS", "CSWINDOWS31J",
      "IBM943", "XMSCP932"}},
    {"EUCJP", {"XEUCJP", "CSEUCPKDFMTJAPANESE"}},
    {"ISO88591", {"LATIN1"}},
    {"ISO885915", {"LATIN9"}},
    {"WINDOWS1252", {"CP1252"}},
};

class Utf8Decoder final : public TextDecoder {
 public:
  void Feed(std::string_view bytes, std::string& utf8) override {
    std::string joined;
    bytes = m_cut.Before(bytes, joined);
    const std::size_t kept = AppendUtf8(bytes, false, utf8);
    m_cut.Hold(bytes.substr(bytes.size() - kept));
  }
  void Finish(std::string& utf8) override { m_cut.Finish(utf8); }

 private:
  platform::HeldCharacterStart m_cut;
};

class AsciiDecoder final : public TextDecoder {
 public:
  void Feed(std::string_view bytes, std::string& utf8) override {
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t end = platform::AsciiEnd(bytes, i);
      utf8.append(bytes.substr(i, end - i));
      if (end == bytes.size()) break;
      utf8.append(kReplacementCharacter);
      i = end + 1;
    }
  }
  void Finish(std::string&) override {}
};

// A system decoder whose text is read as UTF-8 once more: not every module
// of iconv keeps to Unicode (glibc's UTF-8 module, reached by names it takes
// for UTF-8 such as "UTF+8", passes the old five- and six-byte forms).
class CheckedDecoder final : public TextDecoder {
 public:
  explicit CheckedDecoder(std::unique_ptr<TextDecoder> system) : m_system(std::move(system)) {}

  void Feed(std::string_view bytes, std::string& utf8) override {
    m_given.clear();
    m_system->Feed(bytes, m_given);
    AppendUtf8(m_given, true, utf8);
  }
  void Finish(std::string& utf8) override {
    m_given.clear();
    m_system->Finish(m_given);
    AppendUtf8(m_given, true, utf8);
  }

 private:
  std::unique_ptr<TextDecoder> m_system;
  std::string m_given;
};

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// Broken characters of |bytes| read as EUC-JP.
std::size_t BrokenAsEucJp(std::string_view bytes) {
  std::size_t broken = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    auto at = [&](std::size_t k) {
      // Zero lies in none of the ranges tested below, so a character cut off by the end counts as
      // broken.
      return i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0;
    };
    std::size_t length = 0;
    if (c < 0x80) {
      length = 1;
    } else if (c == 0x8e && InRange(at(1), 0xa1, 0xdf)) {
      length = 2;
    } else if (c == 0x8f && InRange(at(1), 0xa1, 0xfe) && InRange(at(2), 0xa1, 0xfe)) {
      length = 3;
    } else if (InRange(c, 0xa1, 0xfe) && InRange(at(1), 0xa1, 0xfe)) {
      length = 2;
    }
    if (length == 0) {
      ++broken;
      // A broken lead byte is skipped alone, so the byte after it may still start a good
      // character.
      length = 1;
    }
    i += length;
  }
  return broken;
}

// Broken characters of |bytes| read as Shift_JIS, and its half-width
// katakana.
std::size_t BrokenAsShiftJis(std::string_view bytes, std::size_t& katakana) {
  std::size_t broken = 0;
  katakana = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    std::size_t length = 1;
    if (c >= 0x80) {
      if (InRange(c, 0xa1, 0xdf)) {
        ++katakana;
      } else if ((InRange(c, 0x81, 0x9f) || InRange(c, 0xe0, 0xfc)) &&
                 (InRange(next, 0x40, 0x7e) || InRange(next, 0x80, 0xfc))) {
        length = 2;
      } else {
        ++broken;
      }
    }
    i += length;
  }
  return broken;
}

// Decoders by normalized name, opened once; a name the platform does not
// know is kept too, as nullptr. Bounded, so that a server that names
// endless character sets cannot grow it: beyond the bound a decoder is
// opened for the one call.
constexpr std::size_t kKeptDecoders = 32;
std::vector<std::pair<std::string, std::unique_ptr<TextDecoder>>> g_decoders;

bool Decode(TextDecoder& decoder, std::string_view bytes, std::string& utf8) {
  decoder.Feed(bytes, utf8);
  decoder.Finish(utf8);
  return true;
}

}  // namespace

std::string NormalizedCharsetName(std::string_view name) {
  std::string normal;
  for (char c : name) {
    if (c != '-' && c != '_' && c != ' ') normal += platform::AsciiToUpper(c);
  }
  for (const Aliases& set : kAliases) {
    for (const char* alias : set.aliases) {
      if (normal == alias) return set.name;
    }
  }
  return normal;
}

std::unique_ptr<TextDecoder> OpenTextDecoder(std::string_view name) {
  const std::string normal = NormalizedCharsetName(name);
  if (normal == "UTF8") return std::make_unique<Utf8Decoder>();
  if (normal == "USASCII") return std::make_unique<AsciiDecoder>();
  if (normal == "ISO2022JP") return OpenIso2022JpDecoder();
  std::unique_ptr<TextDecoder> system = platform::OpenSystemDecoder(normal, std::string(name));
  if (system == nullptr) return nullptr;
  return std::make_unique<CheckedDecoder>(std::move(system));
}

std::string_view GuessCharset(std::string_view bytes) {
  if (platform::IsAscii(bytes)) return HasIso2022Designation(bytes) ? "ISO-2022-JP" : "US-ASCII";
  if (IsValidUtf8(bytes)) return "UTF-8";
  std::size_t katakana;
  const std::size_t sjis = BrokenAsShiftJis(bytes, katakana);
  const std::size_t euc = BrokenAsEucJp(bytes);
  if (euc != sjis) return euc < sjis ? "EUC-JP" : "Shift_JIS";
  return katakana > 0 ? "EUC-JP" : "Shift_JIS";
}

bool DecodeCharset(std::string_view charset, std::string_view bytes, std::string& utf8) {
  const std::string normal = NormalizedCharsetName(charset);
  for (auto& [name, decoder] : g_decoders) {
    if (name == normal) return decoder != nullptr && Decode(*decoder, bytes, utf8);
  }
  std::unique_ptr<TextDecoder> decoder = OpenTextDecoder(charset);
  const bool known = decoder != nullptr && Decode(*decoder, bytes, utf8);
  if (g_decoders.size() < kKeptDecoders) g_decoders.emplace_back(normal, std::move(decoder));
  return known;
}

void DecodeGuessed(std::string_view bytes, std::string& utf8) {
  if (!DecodeCharset(GuessCharset(bytes), bytes, utf8)) AppendUtf8(bytes, true, utf8);
}

}  // namespace view
