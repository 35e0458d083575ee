// UTF-8 into the code pages that WideCharToMultiByte writes.
#include "../text_encoder.h"

#include <windows.h>

#include "../ascii.h"

namespace platform {

namespace {

constexpr UINT kShiftJis = 932;

class CodePageEncoder final : public TextEncoder {
 public:
  explicit CodePageEncoder(UINT codePage) : m_codePage(codePage) {}

  bool Encode(std::string_view utf8, std::string& out) override {
    if (utf8.empty()) return true;
    const std::wstring wide = Widened(utf8);
    if (m_codePage == CP_UTF8) {
      out.append(utf8);
      return true;
    }
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(m_codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, "?", &usedDefault);
    if (size <= 0) return false;
    const std::size_t used = out.size();
    out.resize(used + static_cast<std::size_t>(size));
    WideCharToMultiByte(m_codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                        static_cast<int>(wide.size()), &out[used], size, "?", &usedDefault);
    return usedDefault == FALSE;
  }

 private:
  static std::wstring Widened(std::string_view utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
  }

  UINT m_codePage;
};

}  // namespace

std::unique_ptr<TextEncoder> OpenSystemEncoder(const std::string& name) {
  if (EqualsIgnoringAsciiCase(name, "UTF-8")) return std::make_unique<CodePageEncoder>(CP_UTF8);
  if (EqualsIgnoringAsciiCase(name, "CP932") || EqualsIgnoringAsciiCase(name, "Shift_JIS"))
    return std::make_unique<CodePageEncoder>(kShiftJis);
  return nullptr;
}

// What is typed at a console in another code page than 932 reaches the
// reader as UTF-8 (terminal_input.cpp), and so do drafts there.
std::string TerminalCharsetName() { return GetConsoleCP() == kShiftJis ? "CP932" : "UTF-8"; }

}  // namespace platform
