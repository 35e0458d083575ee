#include "netrc.h"

#include <cstddef>

#include "../platform/ascii.h"
#include "../platform/secret.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

class Tokens {
 public:
  explicit Tokens(const std::string& text) : m_text(text) {}

  // The next token into |token|; false at the end of the text.
  bool Next(std::string& token) {
    SkipSpaces();
    if (m_at >= m_text.size()) return false;
    token.clear();
    if (m_text[m_at] == '"') {
      for (++m_at; m_at < m_text.size() && m_text[m_at] != '"'; ++m_at) {
        if (m_text[m_at] == '\\' && m_at + 1 < m_text.size()) ++m_at;
        token += m_text[m_at];
      }
      ++m_at;  // the closing quote
      return true;
    }
    while (m_at < m_text.size() && !IsSpace(m_text[m_at])) token += m_text[m_at++];
    return true;
  }

  // The next token where a keyword may stand. There a "#" that begins a
  // token begins a comment, which runs to the end of its line. A value (the
  // word after "machine", "login", "password") is read with Next: a
  // password may begin with "#".
  bool NextKeyword(std::string& token) {
    for (SkipSpaces(); m_at < m_text.size() && m_text[m_at] == '#'; SkipSpaces()) {
      const std::size_t lineEnd = m_text.find('\n', m_at);
      m_at = lineEnd == std::string::npos ? m_text.size() : lineEnd;
    }
    return Next(token);
  }

  // Skips a macro's lines: up to and including the first empty line after
  // its name's line.
  void SkipMacro() {
    // The search starts at the line end right after the macro's name, so an empty line directly
    // below the name already ends the macro.
    const std::size_t end = m_text.find("\n\n", m_at);
    const std::size_t endCrLf = m_text.find("\n\r\n", m_at);
    std::size_t stop = std::string::npos;
    if (end != std::string::npos) stop = end + 2;
    // Whichever empty line comes first wins, with LF or CR LF; without one, the macro takes the
    // rest of the text.
    if (endCrLf != std::string::npos && (stop == std::string::npos || endCrLf + 3 < stop))
      stop = endCrLf + 3;
    m_at = stop == std::string::npos ? m_text.size() : stop;
  }

 private:
  void SkipSpaces() {
    while (m_at < m_text.size() && IsSpace(m_text[m_at])) ++m_at;
  }

  const std::string& m_text;
  std::size_t m_at = 0;
};

// Whether |value| can go into a request line as it is.
bool FitsInALine(const std::string& value) {
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Keeps |value| as |field| of |entry|; a value that does not fit in a
// request line makes the entry unsafe.
void Keep(NetrcEntry& entry, std::string& field, const std::string& value) {
  field = value;
  if (!FitsInALine(value)) entry.unsafe = true;
}

}  // namespace

NetrcEntry FindNetrcEntry(const std::string& text, const std::string& host) {
  Tokens tokens(text);
  NetrcEntry machine;
  NetrcEntry fallback;
  NetrcEntry* current = nullptr;  // the entry whose fields are being read, if wanted
  bool inEntry = false;
  std::string token;
  std::string value;
  while (tokens.NextKeyword(token)) {
    if (token == "machine") {
      if (machine.found) break;
      if (!tokens.Next(value)) break;
      inEntry = true;
      current = platform::EqualsIgnoringAsciiCase(value, host) ? &machine : nullptr;
      if (current != nullptr) current->found = true;
    } else if (token == "default") {
      if (machine.found) break;
      inEntry = true;
      current = fallback.found ? nullptr : &fallback;
      if (current != nullptr) current->found = true;
    } else if (token == "macdef") {
      tokens.Next(value);
      tokens.SkipMacro();
      current = nullptr;
      inEntry = false;
    } else if (inEntry && (token == "login" || token == "password" || token == "account")) {
      if (!tokens.Next(value)) break;
      if (current == nullptr) continue;
      if (token == "login") Keep(*current, current->login, value);
      if (token == "password") Keep(*current, current->password, value);
    }
  }
  NetrcEntry entry = machine.found ? machine : fallback;
  if (entry.unsafe) {
    WipeSecret(entry.login);
    WipeSecret(entry.password);
  }
  return entry;
}
