/*
 * Picks a character set by ruling out the strictest readings first, then converts through platform
 * decoders that are kept between calls. Bytes with no high bit are settled by their escape
 * sequences, valid UTF-8 comes next, and what is left goes to whichever of two Japanese encodings
 * breaks on fewer characters. DecodeGuessed feeds that guess to DecodeCharset, which looks in the
 * shared g_decoders list before it opens anything.
 */
#include "charset.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "../platform/text_decoder.h"

namespace view {

namespace {

bool HasJisDesignation(std::string_view bytes) {
  for (std::size_t esc = bytes.find('\x1b'); esc != std::string_view::npos;
       esc = bytes.find('\x1b', esc + 1)) {
    // An ESC at the very end gives an empty or short view here, which matches none of the three.
    const std::string_view designation = bytes.substr(esc + 1, 2);
    if (designation == "$B" || designation == "$@" || designation == "(I") return true;
  }
  return false;
}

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
// Entries are never dropped: the first 32 names stay, and the search goes through them in order.
std::vector<std::pair<std::string, std::unique_ptr<platform::TextDecoder>>> g_decoders;

bool Decode(platform::TextDecoder& decoder, std::string_view bytes, std::string& utf8) {
  decoder.Feed(bytes, utf8);
  // Ends this text inside the decoder, which may be used again for an unrelated one.
  decoder.Finish(utf8);
  return true;
}

}  // namespace

bool IsAscii(std::string_view bytes) {
  // Sixty-four bytes, then eight, at a time: a body can be many megabytes.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 64 <= bytes.size(); i += 64) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < 64; k += 8) {
      std::uint64_t word;
      // Copied, not read through a cast pointer, because the view may start at an address not
      // aligned for eight bytes.
      std::memcpy(&word, bytes.data() + i + k, 8);
      any |= word;
    }
    if ((any & kHighBits) != 0) return false;
  }
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & kHighBits) != 0) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

std::string_view GuessCharset(std::string_view bytes) {
  // Has to come before the UTF-8 test: ISO-2022-JP text is all seven-bit bytes, which are valid
  // UTF-8 as well.
  if (IsAscii(bytes)) return HasJisDesignation(bytes) ? "ISO-2022-JP" : "US-ASCII";
  if (platform::IsValidUtf8(bytes)) return "UTF-8";
  std::size_t katakana;
  const std::size_t sjis = BrokenAsShiftJis(bytes, katakana);
  const std::size_t euc = BrokenAsEucJp(bytes);
  if (euc != sjis) return euc < sjis ? "EUC-JP" : "Shift_JIS";
  // The bytes 0xa4 0xa2 break nothing either way: one character as EUC-JP, two katakana as
  // Shift_JIS, so EUC-JP wins. With 0x82 0xa0 the counts are 2 and 0, and Shift_JIS is chosen
  // above.
  return katakana > 0 ? "EUC-JP" : "Shift_JIS";
}

bool DecodeCharset(std::string_view charset, std::string_view bytes, std::string& utf8) {
  const std::string normal = platform::NormalizedCharsetName(charset);
  for (auto& [name, decoder] : g_decoders) {
    // A name kept with nullptr answers false here without asking the platform again.
    if (name == normal) return decoder != nullptr && Decode(*decoder, bytes, utf8);
  }
  std::unique_ptr<platform::TextDecoder> decoder = platform::OpenTextDecoder(charset);
  // Decoding comes before the move below, which leaves this pointer empty.
  const bool known = decoder != nullptr && Decode(*decoder, bytes, utf8);
  if (g_decoders.size() < kKeptDecoders) g_decoders.emplace_back(normal, std::move(decoder));
  return known;
}

void DecodeGuessed(std::string_view bytes, std::string& utf8) {
  // A failed DecodeCharset has appended nothing, so the fallback does not double the text.
  if (!DecodeCharset(GuessCharset(bytes), bytes, utf8)) platform::AppendUtf8(bytes, true, utf8);
}

}  // namespace view
