#include "compose_encoding.h"

#include <algorithm>
#include <memory>

#include "../platform/ascii.h"
#include "../platform/text_encoder.h"
#include "../platform/utf8_lead.h"

namespace view {

namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kToAscii = "\x1b(B";
constexpr std::string_view kToRoman = "\x1b(J";
constexpr std::string_view kToJisX0208 = "\x1b$B";

// The sets of ISO-2022-JP; kNone for a character that none of them has.
enum class JisSet { kAscii, kRoman, kJisX0208, kNone };

struct JisCharacter {
  JisSet set;
  char bytes[2];  // one for ASCII and Roman
};

// The UTF-8 characters of |utf8|, one view each.
std::vector<std::string_view> Characters(std::string_view utf8) {
  std::vector<std::string_view> characters;
  while (!utf8.empty()) {
    const std::size_t length =
        std::min(platform::Utf8CharacterLength(static_cast<unsigned char>(utf8[0])), utf8.size());
    characters.push_back(utf8.substr(0, length));
    utf8.remove_prefix(length);
  }
  return characters;
}

// JIS X 0208's row (1 to 94) and cell of a code page 932 pair: Shift_JIS is
// JIS X 0208 with its rows and cells recoded. Code page 932 writes the
// characters of JIS X 0208 in rows 1 to 8 and 16 to 84; its own additions
// (NEC's row 13, the IBM rows from 89 on, the user rows) are not
// ISO-2022-JP's.
bool ShiftJisToJisX0208(unsigned char lead, unsigned char trail, char bytes[2]) {
  if (lead < 0x81 || (lead > 0x9f && lead < 0xe0) || lead > 0xef) return false;
  if (trail < 0x40 || trail > 0xfc || trail == 0x7f) return false;
  const int pair = lead >= 0xe0 ? lead - 0xc1 : lead - 0x81;
  const bool evenRow = trail >= 0x9f;
  const int row = pair * 2 + (evenRow ? 2 : 1);
  const int cell = evenRow ? trail - 0x9e : (trail >= 0x80 ? trail - 0x40 : trail - 0x3f);
  if (!((row >= 1 && row <= 8) || (row >= 16 && row <= 84))) return false;
  bytes[0] = static_cast<char>(row + 0x20);
  bytes[1] = static_cast<char>(cell + 0x20);
  return true;
}

// Code page 932, which writes JIS X 0208's characters as Unicode maps them
// on Windows, and as the reading view reads them back.
platform::TextEncoder* ShiftJisEncoder() {
  static const std::unique_ptr<platform::TextEncoder> encoder =
      platform::OpenSystemEncoder("CP932");
  return encoder.get();
}

JisCharacter ToJis(std::string_view character) {
  const unsigned char first = static_cast<unsigned char>(character[0]);
  if (first < 0x80) return {JisSet::kAscii, {character[0], 0}};
  if (character == "\xc2\xa5") return {JisSet::kRoman, {'\x5c', 0}};      // YEN SIGN
  if (character == "\xe2\x80\xbe") return {JisSet::kRoman, {'\x7e', 0}};  // OVERLINE
  JisCharacter jis{JisSet::kNone, {0, 0}};
  platform::TextEncoder* encoder = ShiftJisEncoder();
  std::string sjis;
  if (encoder == nullptr || !encoder->Encode(character, sjis) || sjis.size() != 2) return jis;
  if (ShiftJisToJisX0208(static_cast<unsigned char>(sjis[0]), static_cast<unsigned char>(sjis[1]),
                         jis.bytes))
    jis.set = JisSet::kJisX0208;
  return jis;
}

std::string_view DesignationOf(JisSet set) {
  if (set == JisSet::kRoman) return kToRoman;
  if (set == JisSet::kJisX0208) return kToJisX0208;
  return kToAscii;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned long group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group = (group << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      out += j <= n ? kBase64[(group >> (18 - 6 * j)) & 0x3f] : '=';
    }
  }
  return out;
}

// The bytes of |characters| as one encoded word carries them.
std::string WordBytes(const std::vector<std::string_view>& characters, std::size_t from,
                      std::size_t count, ComposeCharset charset) {
  std::string text;
  for (std::size_t i = from; i < from + count; ++i) text.append(characters[i]);
  return charset == ComposeCharset::kIso2022Jp ? Iso2022JpLine(text) : text;
}

std::string EncodedWord(std::string_view bytes, ComposeCharset charset) {
  return "=?" + std::string(CharsetName(charset)) + "?B?" + Base64(bytes) + "?=";
}

// Builds the folded field, one piece at a time.
class FieldFolder {
 public:
  FieldFolder(std::string_view name, ComposeCharset charset)
      : m_out(std::string(name) + ":"), m_lineLength(m_out.size()), m_charset(charset) {}

  // An ASCII word after |space|, on this line unless it would pass
  // kFoldedLine and something other than the name is there already.
  void AddWord(std::string_view space, std::string_view word) {
    if (m_lineLength + space.size() + word.size() > kFoldedLine && m_hasWord) Fold();
    Append(space, word);
  }

  // Text with something other than ASCII after |space|, as encoded words
  // of whole characters, each as long as its line leaves room for.
  void AddEncoded(std::string_view space, std::string_view utf8) {
    const std::vector<std::string_view> characters = Characters(utf8);
    std::string separator(space);
    for (std::size_t at = 0; at < characters.size();) {
      std::size_t count = LongestWord(characters, at, separator);
      if (count == 0) {
        Fold();
        count = std::max<std::size_t>(1, LongestWord(characters, at, separator));
      }
      Append(separator, EncodedWord(WordBytes(characters, at, count, m_charset), m_charset));
      at += count;
      // Decoders drop the space between two encoded words.
      separator = " ";
    }
  }

  std::string Take() { return std::move(m_out); }

 private:
  // How many characters from |at| make the longest encoded word that fits
  // on the line after |separator|; 0 when not even one does.
  std::size_t LongestWord(const std::vector<std::string_view>& characters, std::size_t at,
                          const std::string& separator) const {
    const std::size_t used = m_lineLength + separator.size();
    if (used >= kMaxEncodedLine) return 0;
    const std::size_t limit = std::min(kMaxEncodedWord, kMaxEncodedLine - used);
    std::size_t count = 0;
    while (at + count < characters.size() &&
           EncodedWord(WordBytes(characters, at, count + 1, m_charset), m_charset).size() <= limit)
      ++count;
    return count;
  }

  void Fold() {
    m_out += "\r\n";
    m_lineLength = 0;
  }

  void Append(std::string_view space, std::string_view word) {
    m_out.append(space);
    m_out.append(word);
    m_lineLength += space.size() + word.size();
    m_hasWord = true;
  }

  std::string m_out;
  std::size_t m_lineLength;
  bool m_hasWord = false;
  ComposeCharset m_charset;
};

// The end of the spaces and tabs from |at|.
std::size_t SpacesEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

std::size_t WordEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
  return at;
}

}  // namespace

std::string_view CharsetName(ComposeCharset charset) {
  switch (charset) {
    case ComposeCharset::kUsAscii:
      return "US-ASCII";
    case ComposeCharset::kIso2022Jp:
      return "ISO-2022-JP";
    case ComposeCharset::kUtf8:
      break;
  }
  return "UTF-8";
}

bool FitsIso2022Jp(std::string_view utf8) {
  for (std::string_view character : Characters(utf8)) {
    if (ToJis(character).set == JisSet::kNone) return false;
  }
  return true;
}

ComposeCharset ChooseCharset(const std::vector<std::string_view>& texts) {
  ComposeCharset charset = ComposeCharset::kUsAscii;
  for (std::string_view text : texts) {
    if (platform::IsAscii(text)) continue;
    if (!FitsIso2022Jp(text)) return ComposeCharset::kUtf8;
    charset = ComposeCharset::kIso2022Jp;
  }
  return charset;
}

std::string Iso2022JpLine(std::string_view utf8) {
  std::string out;
  JisSet current = JisSet::kAscii;
  for (std::string_view character : Characters(utf8)) {
    JisCharacter jis = ToJis(character);
    if (jis.set == JisSet::kNone) jis = {JisSet::kAscii, {'?', 0}};
    // An escape byte of the text itself would start a designation.
    if (jis.set == JisSet::kAscii && jis.bytes[0] == kEscape) jis.bytes[0] = '?';
    if (jis.set != current) {
      out.append(DesignationOf(jis.set));
      current = jis.set;
    }
    out.append(jis.bytes, jis.set == JisSet::kJisX0208 ? 2 : 1);
  }
  if (current != JisSet::kAscii) out.append(kToAscii);
  return out;
}

std::string EncodeHeaderField(std::string_view name, std::string_view value,
                              ComposeCharset charset) {
  FieldFolder folder(name, charset);
  std::size_t at = SpacesEnd(value, 0);
  std::string_view space = " ";
  while (at < value.size()) {
    std::size_t end = WordEnd(value, at);
    if (platform::IsAscii(value.substr(at, end - at)) || charset == ComposeCharset::kUsAscii) {
      folder.AddWord(space, value.substr(at, end - at));
    } else {
      // The words with something other than ASCII that follow one another
      // make one run, the spaces between them encoded with them.
      for (std::size_t next = SpacesEnd(value, end); next < value.size();) {
        const std::size_t nextEnd = WordEnd(value, next);
        if (platform::IsAscii(value.substr(next, nextEnd - next))) break;
        end = nextEnd;
        next = SpacesEnd(value, end);
      }
      folder.AddEncoded(space, value.substr(at, end - at));
    }
    const std::size_t next = SpacesEnd(value, end);
    space = value.substr(end, next - end);
    at = next;
  }
  return folder.Take();
}

std::string EncodeArticle(const std::vector<ComposeField>& fields, std::string_view body,
                          ComposeCharset charset) {
  std::string article;
  for (const ComposeField& field : fields) {
    article += EncodeHeaderField(field.name, field.value, charset);
    article += "\r\n";
  }
  article += "MIME-Version: 1.0\r\n";
  article += "Content-Type: text/plain; charset=" + std::string(CharsetName(charset)) + "\r\n";
  article += "Content-Transfer-Encoding: ";
  article += charset == ComposeCharset::kUtf8 ? "8bit\r\n" : "7bit\r\n";
  article += "\r\n";
  while (!body.empty()) {
    const std::size_t end = std::min(body.find('\n'), body.size());
    std::string_view line = body.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string wire =
        charset == ComposeCharset::kIso2022Jp ? Iso2022JpLine(line) : std::string(line);
    article += wire;
    article += "\r\n";
    body.remove_prefix(std::min(end + 1, body.size()));
  }
  return article;
}

}  // namespace view
