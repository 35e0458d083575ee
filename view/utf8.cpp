#include "text_decoder.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// Where the run of ASCII bytes that starts at |i| ends, eight bytes at a
// time: most text is mostly ASCII.
std::size_t AsciiEnd(std::string_view bytes, std::size_t i) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (i + 8 <= bytes.size()) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & kHighBits) != 0) break;
    i += 8;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

// The length of the UTF-8 sequence that |lead| starts, and the range its
// second byte must lie in (which rules out overlong forms, surrogates and
// code points above U+10FFFF); 0 when |lead| starts none.
std::size_t SequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) {
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    return 3;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    return 4;
  }
  return 0;
}

// Whether a common three-byte character (kana, kanji: a first byte of E1 to
// EC, which no overlong form or surrogate has) starts at |i|: checked
// without the general rules.
bool IsCommonThreeBytes(std::string_view bytes, std::size_t i) {
  if (i + 3 > bytes.size()) return false;
  const unsigned char lead = static_cast<unsigned char>(bytes[i]);
  return lead >= 0xe1 && lead <= 0xec && IsContinuation(static_cast<unsigned char>(bytes[i + 1])) &&
         IsContinuation(static_cast<unsigned char>(bytes[i + 2]));
}

// How many bytes of the character at the start of |bytes| are valid: its
// length when whole, less when it is broken or cut off.
std::size_t ValidPrefix(std::string_view bytes, std::size_t& length) {
  unsigned char low, high;
  length = SequenceLength(static_cast<unsigned char>(bytes[0]), low, high);
  if (length == 0) return 0;
  std::size_t valid = 1;
  while (valid < length && valid < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[valid]);
    if (valid == 1 ? (c < low || c > high) : !IsContinuation(c)) break;
    ++valid;
  }
  return valid;
}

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
  HeldCharacterStart m_cut;
};

class AsciiDecoder final : public TextDecoder {
 public:
  void Feed(std::string_view bytes, std::string& utf8) override {
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t end = AsciiEnd(bytes, i);
      utf8.append(bytes.substr(i, end - i));
      if (end == bytes.size()) break;
      utf8.append(kReplacementCharacter);
      i = end + 1;
    }
  }
  void Finish(std::string&) override {}
};

// ISO-2022-JP: the runs between its designations, each JIS X 0208 pair made
// the code page 932 pair it stands for and decoded as code page 932. Text
// outside the designations is decoded as code page 932 too, so that ASCII
// is ASCII and a Shift_JIS line in the middle still reads.
class Iso2022JpDecoder final : public TextDecoder, private TextRunSink {
 public:
  explicit Iso2022JpDecoder(std::unique_ptr<TextDecoder> cp932) : m_cp932(std::move(cp932)) {}

  void Feed(std::string_view bytes, std::string& utf8) override {
    m_out = &utf8;
    m_runs.Feed(bytes, *this);
  }
  void Finish(std::string& utf8) override {
    m_out = &utf8;
    m_runs.Finish(*this);
    m_cp932->Finish(utf8);
  }

 private:
  void Piece(TextRun run, std::string_view bytes) override {
    if (run == TextRun::kShiftJis && !bytes.empty()) {
      m_cp932->Feed(bytes, *m_out);
      return;
    }
    // A designation, or a run of another set: a character cut off before it
    // is a broken one.
    m_cp932->Finish(*m_out);
    if (bytes.empty()) return;
    const bool odd = run == TextRun::kJisX0208 && bytes.size() % 2 != 0;
    if (odd) bytes.remove_suffix(1);
    m_cp932->Feed(JisToShiftJis(run, bytes), *m_out);
    m_cp932->Finish(*m_out);
    if (odd) m_out->append(kReplacementCharacter);
  }

  std::unique_ptr<TextDecoder> m_cp932;
  Iso2022Runs m_runs;
  std::string* m_out = nullptr;
};

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// A name that can only be a character set's: letters, digits and a few
// marks, of a sensible length. Anything else goes to no system converter.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string NormalizedCharsetName(std::string_view name) {
  std::string normal;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    normal += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return normal;
}

void AppendCodePoint(char32_t c, std::string& utf8) {
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xc0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xe0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    utf8 += static_cast<char>(0xf0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    utf8 += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::size_t AppendUtf8(std::string_view bytes, bool final, std::string& utf8) {
  std::size_t i = 0;
  std::size_t copied = 0;  // bytes before i not yet appended
  while ((i = AsciiEnd(bytes, i)) < bytes.size()) {
    if (IsCommonThreeBytes(bytes, i)) {
      i += 3;
      continue;
    }
    std::size_t length;
    const std::size_t valid = ValidPrefix(bytes.substr(i), length);
    if (length != 0 && valid == length) {
      i += length;
      continue;
    }
    utf8.append(bytes.substr(copied, i - copied));
    if (!final && i + valid == bytes.size()) return valid;  // cut off, not broken
    utf8.append(kReplacementCharacter);
    i += valid == 0 ? 1 : valid;
    copied = i;
  }
  utf8.append(bytes.substr(copied));
  return 0;
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      // One ASCII byte between characters (a space, a line end) is common
      // in Japanese text: a run is looked for only after a second.
      ++i;
      if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) i = AsciiEnd(bytes, i);
      continue;
    }
    if (IsCommonThreeBytes(bytes, i)) {
      i += 3;
      continue;
    }
    std::size_t length;
    if (ValidPrefix(bytes.substr(i), length) != length || length == 0) return false;
    i += length;
  }
  return true;
}

std::unique_ptr<TextDecoder> OpenTextDecoder(std::string_view name) {
  const std::string normal = NormalizedCharsetName(name);
  if (IsOneOf(normal, {"UTF8", "UNICODE11UTF8", "CSUTF8"})) return std::make_unique<Utf8Decoder>();
  if (IsOneOf(normal, {"USASCII", "ASCII", "ANSIX3.41968", "US", "CSASCII", "ISO646US"}))
    return std::make_unique<AsciiDecoder>();
  if (IsOneOf(normal, {"ISO2022JP", "CSISO2022JP", "ISO2022JP1", "ISO2022JP2", "CSISO2022JP2",
                       "ISO2022JPMS", "CP50220", "CP50221", "CP50222"})) {
    std::unique_ptr<TextDecoder> cp932 = OpenSystemDecoder("CP932", "CP932");
    if (cp932 == nullptr) return nullptr;
    return std::make_unique<Iso2022JpDecoder>(std::move(cp932));
  }
  if (IsOneOf(normal, {"SHIFTJIS", "SJIS", "XSJIS", "CP932", "MS932", "WINDOWS31J", "MSKANJI",
                       "CSSHIFTJIS", "CSWINDOWS31J", "IBM943", "XMSCP932"}))
    return OpenSystemDecoder("CP932", "CP932");
  if (!IsPlainName(name)) return nullptr;
  return OpenSystemDecoder(normal, std::string(name));
}

}  // namespace platform
