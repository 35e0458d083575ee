// The character sets that MultiByteToWideChar decodes, by their code pages.
#include "../text_decoder.h"

#include <windows.h>

namespace platform {

namespace {

// Decodes text in a charset from a fixed table in two steps: the bytes become UTF-16 through the
// charset's Windows code page, then UTF-8 appended to the caller's string. The decoder keeps state
// between pieces, a lead byte left without its second, so one decoder serves one text at a time
// and Finish must close that text before the next begins.
struct NamedCodePage {
  const char* normalized;
  UINT codePage;
};

// The code pages Windows has, by the MIME names of their character sets as
// the reading view normalizes them (its aliases made one name).
constexpr NamedCodePage kCodePages[] = {
    {"CP932", 932},        {"EUCJP", 20932},      {"ISO88591", 28591},   {"ISO88592", 28592},
    {"ISO88595", 28595},   {"ISO88597", 28597},   {"ISO885915", 28605},  {"WINDOWS1250", 1250},
    {"WINDOWS1251", 1251}, {"WINDOWS1252", 1252}, {"WINDOWS1253", 1253}, {"KOI8R", 20866},
    {"KOI8U", 21866},      {"GB2312", 936},       {"GBK", 936},          {"GB18030", 54936},
    {"BIG5", 950},         {"EUCKR", 51949},      {"KSC56011987", 949},  {"UTF7", 65000},
};

// The code page of |normalized|, 0 when Windows has none or lacks it.
UINT CodePageOf(const std::string& normalized) {
  for (const NamedCodePage& entry : kCodePages) {
    if (normalized == entry.normalized) return IsValidCodePage(entry.codePage) ? entry.codePage : 0;
  }
  return 0;
}

void AppendWide(std::wstring_view wide, std::string& utf8) {
  if (wide.empty()) return;
  const int units = static_cast<int>(wide.size());
  // This first call only measures; the second writes behind the text already in utf8.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  const std::size_t used = utf8.size();
  utf8.resize(used + static_cast<std::size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[used], size, nullptr, nullptr);
}

// Appends |bytes| of |codePage| as UTF-8; false, appending nothing, when a
// byte of them is no character (UTF-7 takes no such check).
bool AppendDecoded(UINT codePage, std::string_view bytes, std::string& utf8) {
  if (bytes.empty()) return true;
  const DWORD flags = codePage == 65000 ? 0 : MB_ERR_INVALID_CHARS;
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), size, &wide[0], units);
  AppendWide(wide, utf8);
  return true;
}

class CodePageDecoder final : public TextDecoder {
 public:
  explicit CodePageDecoder(UINT codePage) : m_codePage(codePage) {}

  void Feed(std::string_view bytes, std::string& utf8) override {
    std::string joined;
    bytes = m_cut.Before(bytes, joined);
    // A first byte of a double-byte character at the end waits for its
    // second.
    std::size_t whole = 0;
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = CharacterLength(bytes[i]);
      if (i + length > bytes.size()) break;
      i += length;
      whole = i;
    }
    m_cut.Hold(bytes.substr(whole));
    Decode(bytes.substr(0, whole), utf8);
  }

  void Finish(std::string& utf8) override { m_cut.Finish(utf8); }

 private:
  std::size_t CharacterLength(char first) const {
    return IsDBCSLeadByteEx(m_codePage, static_cast<BYTE>(first)) ? 2 : 1;
  }

  // Bytes that are no character are U+FFFD, never the code page's default
  // character: the text is decoded whole where it can be, else a character
  // at a time. A first byte whose second can follow no first byte (below
  // 0x40 in every code page of Windows) is a broken character of its own.
  void Decode(std::string_view bytes, std::string& utf8) {
    if (AppendDecoded(m_codePage, bytes, utf8)) return;
    for (std::size_t i = 0; i < bytes.size();) {
      std::size_t length = CharacterLength(bytes[i]);
      if (AppendDecoded(m_codePage, bytes.substr(i, length), utf8)) {
        i += length;
        continue;
      }
      utf8.append(kReplacementCharacter);
      if (length == 2 && static_cast<unsigned char>(bytes[i + 1]) < 0x40) length = 1;
      i += length;
    }
  }

  UINT m_codePage;
  HeldCharacterStart m_cut;
};

// Whole texts, each byte that is no character failing the conversion.
class CodePageConverter final : public TextConverter {
 public:
  explicit CodePageConverter(UINT codePage) : m_codePage(codePage) {}

  bool Convert(std::string_view bytes, std::string& utf8) override {
    return AppendDecoded(m_codePage, bytes, utf8);
  }

 private:
  UINT m_codePage;
};

}  // namespace

std::unique_ptr<TextDecoder> OpenSystemDecoder(const std::string& normalized, const std::string&) {
  const UINT codePage = CodePageOf(normalized);
  if (codePage == 0) return nullptr;
  return std::make_unique<CodePageDecoder>(codePage);
}

std::unique_ptr<TextConverter> OpenSystemConverter(const std::string& normalized,
                                                   const std::string&) {
  const UINT codePage = CodePageOf(normalized);
  if (codePage == 0) return nullptr;
  return std::make_unique<CodePageConverter>(codePage);
}

}  // namespace platform
