#include "transfer.h"

#include <array>
#include <cstdint>

namespace view {

namespace {

constexpr int kNotBase64 = -1;
constexpr int kPadding = -2;
constexpr int kSkipped = -3;

constexpr std::array<signed char, 256> MakeBase64Values() {
  std::array<signed char, 256> values{};
  for (auto& value : values) value = kNotBase64;
  for (int i = 0; i < 26; ++i) {
    values['A' + i] = static_cast<signed char>(i);
    values['a' + i] = static_cast<signed char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<signed char>(52 + i);
  values['+'] = 62;
  values['/'] = 63;
  values['='] = kPadding;
  values[' '] = kSkipped;
  values['\t'] = kSkipped;
  values['\r'] = kSkipped;
  return values;
}

constexpr std::array<signed char, 256> kBase64Values = MakeBase64Values();

// The value of each character of the alphabet moved to its place in a group
// of four (|shift| 18, 12, 6 or 0); kNotInGroup for every other character,
// so that one test of the four or'ed together finds any of them.
constexpr std::uint32_t kNotInGroup = 0x80000000u;

constexpr std::array<std::uint32_t, 256> MakeGroupValues(int shift) {
  std::array<std::uint32_t, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[c] =
        kBase64Values[c] >= 0 ? static_cast<std::uint32_t>(kBase64Values[c]) << shift : kNotInGroup;
  }
  return values;
}

constexpr std::array<std::uint32_t, 256> kGroup18 = MakeGroupValues(18);
constexpr std::array<std::uint32_t, 256> kGroup12 = MakeGroupValues(12);
constexpr std::array<std::uint32_t, 256> kGroup6 = MakeGroupValues(6);
constexpr std::array<std::uint32_t, 256> kGroup0 = MakeGroupValues(0);

// Writes the bytes of the first |count| characters of a group held in
// |bits| at |to| (none for one character, three for four); returns where
// they end.
char* PutGroup(std::uint32_t bits, int count, char* to) {
  bits <<= 6 * (4 - count);
  if (count >= 2) *to++ = static_cast<char>((bits >> 16) & 0xff);
  if (count >= 3) *to++ = static_cast<char>((bits >> 8) & 0xff);
  if (count == 4) *to++ = static_cast<char>(bits & 0xff);
  return to;
}

// Decodes whole groups of four characters of the alphabet from the start
// of |line| to |to| (three bytes each), up to the first group that holds
// any other character; returns how many characters it took.
std::size_t DecodeWholeGroups(std::string_view line, char*& to) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
  std::size_t i = 0;
  for (; i + 4 <= line.size(); i += 4) {
    const std::uint32_t group =
        kGroup18[p[i]] | kGroup12[p[i + 1]] | kGroup6[p[i + 2]] | kGroup0[p[i + 3]];
    if ((group & kNotInGroup) != 0) break;
    to = PutGroup(group, 4, to);
  }
  return i;
}

int Base64Value(char c) { return kBase64Values[static_cast<unsigned char>(c)]; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool IsBase64Alphabet(char c) { return Base64Value(c) >= 0; }

int HexByte(std::string_view text) {
  if (text.size() < 2) return -1;
  const int high = HexValue(text[0]);
  const int low = HexValue(text[1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool Base64Lines::Line(std::string_view line, std::string& out) {
  // Decoded straight into |out|, then taken back if the line is not base64:
  // a body of many megabytes is decoded in one pass.
  const std::size_t start = out.size();
  out.resize(start + line.size() + 4);
  char* to = &out[start];
  unsigned bits = m_bits;
  int count = m_count;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The bulk of any body: whole groups, wherever a group starts.
    if (count == 0) {
      i += DecodeWholeGroups(line.substr(i), to);
      if (i == line.size()) break;
    }
    const int value = Base64Value(line[i]);
    if (value >= 0) {
      bits = (bits << 6) | static_cast<unsigned>(value);
      if (++count == 4) {
        to = PutGroup(bits, 4, to);
        bits = 0;
        count = 0;
      }
    } else if (value == kPadding) {
      // The group ends here, short.
      to = PutGroup(bits, count, to);
      bits = 0;
      count = 0;
    } else if (value == kNotBase64) {
      out.resize(start);
      return false;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  m_bits = bits;
  m_count = count;
  return true;
}

void Base64Lines::End(std::string& out) {
  char group[3];
  out.append(group, static_cast<std::size_t>(PutGroup(m_bits, m_count, group) - group));
  m_bits = 0;
  m_count = 0;
}

bool DecodeBase64Word(std::string_view text, std::string& out) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return false;
  for (char c : text) {
    if (Base64Value(c) < 0) return false;
  }
  Base64Lines base64;
  base64.Line(text, out);
  base64.End(out);
  return true;
}

bool DecodeQuotedPrintableLine(std::string_view line, std::string& out) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  const bool soft = !line.empty() && line.back() == '=';
  if (soft) line.remove_suffix(1);
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t equals = line.find('=', i);
    if (equals == std::string_view::npos) {
      out.append(line.substr(i));
      break;
    }
    out.append(line.substr(i, equals - i));
    const int byte = HexByte(line.substr(equals + 1));
    if (byte < 0) {
      out += '=';
      i = equals + 1;
    } else {
      out += static_cast<char>(byte);
      i = equals + 3;
    }
  }
  return soft;
}

bool DecodeQWord(std::string_view text, std::string& out) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      bytes += ' ';
    } else if (text[i] == '=') {
      const int byte = HexByte(text.substr(i + 1));
      if (byte < 0) return false;
      bytes += static_cast<char>(byte);
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  out.append(bytes);
  return true;
}

}  // namespace view
