#include "encoded_words.h"

#include "charset.h"
#include "transfer.h"
#include "utf8.h"

namespace view {

namespace {

// A charset name longer than this is no name.
constexpr std::size_t kMaxCharsetName = 64;

struct EncodedWord {
  std::string_view charset;  // without its language
  std::string bytes;         // decoded
  std::size_t length = 0;    // of the whole word in the text
};

bool IsWordSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsLinearSpace(std::string_view text) {
  for (char c : text) {
    if (!IsWordSpace(c)) return false;
  }
  return true;
}

// The encoded word at the start of |text| ("=?" there), or false.
bool ParseEncodedWord(std::string_view text, EncodedWord& word) {
  const std::size_t charsetEnd = text.find('?', 2);
  if (charsetEnd == std::string_view::npos || charsetEnd == 2 || charsetEnd - 2 > kMaxCharsetName)
    return false;
  std::string_view charset = text.substr(2, charsetEnd - 2);
  for (char c : charset) {
    if (IsWordSpace(c) || static_cast<unsigned char>(c) < 0x21 || c == '=') return false;
  }
  if (text.size() < charsetEnd + 3 || text[charsetEnd + 2] != '?') return false;
  const char encoding = text[charsetEnd + 1];
  const std::size_t encodedStart = charsetEnd + 3;
  const std::size_t encodedEnd = text.find('?', encodedStart);
  if (encodedEnd == std::string_view::npos || encodedEnd + 1 >= text.size() ||
      text[encodedEnd + 1] != '=')
    return false;
  const std::string_view encoded = text.substr(encodedStart, encodedEnd - encodedStart);
  for (char c : encoded) {
    if (IsWordSpace(c)) return false;
  }
  word.bytes.clear();
  bool decoded;
  if (encoding == 'B' || encoding == 'b') {
    decoded = DecodeBase64Word(encoded, word.bytes);
  } else if (encoding == 'Q' || encoding == 'q') {
    decoded = DecodeQWord(encoded, word.bytes);
  } else {
    return false;
  }
  if (!decoded) return false;
  word.charset = charset.substr(0, charset.find('*'));
  if (word.charset.empty()) return false;
  word.length = encodedEnd + 2;
  return true;
}

void AppendRaw(std::string_view raw, std::string_view charset, std::string& utf8) {
  if (raw.empty()) return;
  if (!DecodeCharset(charset, raw, utf8)) AppendUtf8(raw, true, utf8);
}

// The words decoded so far that wait for a next one of their character set.
class PendingWords {
 public:
  bool Continues(std::string_view charset) const {
    return !m_charset.empty() && NormalizedCharsetName(charset) == NormalizedCharsetName(m_charset);
  }
  bool Empty() const { return m_charset.empty(); }

  // The whitespace between two words of one character set, kept for the
  // case that the set is unknown and the words are shown as received.
  void KeepSpace(std::string_view space) { m_text.append(space); }

  void Add(const EncodedWord& word, std::string_view text) {
    m_charset = word.charset;
    m_bytes.append(word.bytes);
    m_text.append(text);
  }

  // Decodes the words; those of a character set the platform does not know
  // are shown as received, read as the raw text around them is
  // (|rawCharset|).
  void Flush(std::string_view rawCharset, std::string& utf8) {
    if (m_charset.empty()) return;
    if (!DecodeCharset(m_charset, m_bytes, utf8)) AppendRaw(m_text, rawCharset, utf8);
    m_charset = std::string_view();
    m_bytes.clear();
    m_text.clear();
  }

 private:
  std::string_view m_charset;
  std::string m_bytes;
  std::string m_text;  // as received, for a character set that is unknown
};

}  // namespace

void DecodeHeaderText(std::string_view text, std::string& utf8) {
  const std::string_view charset = GuessCharset(text);
  PendingWords pending;
  EncodedWord word;
  std::size_t rawStart = 0;
  for (std::size_t at = text.find("=?"); at != std::string_view::npos; at = text.find("=?", at)) {
    if (!ParseEncodedWord(text.substr(at), word)) {
      at += 2;
      continue;
    }
    const std::string_view between = text.substr(rawStart, at - rawStart);
    const std::string_view whole = text.substr(at, word.length);
    if (!pending.Empty() && IsLinearSpace(between)) {
      // Between two encoded words, whitespace is only where they were cut.
      if (pending.Continues(word.charset)) {
        pending.KeepSpace(between);
      } else {
        pending.Flush(charset, utf8);
      }
    } else {
      pending.Flush(charset, utf8);
      AppendRaw(between, charset, utf8);
    }
    pending.Add(word, whole);
    at += word.length;
    rawStart = at;
  }
  pending.Flush(charset, utf8);
  AppendRaw(text.substr(rawStart), charset, utf8);
}

}  // namespace view
