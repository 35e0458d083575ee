// An article written for the wire, as Japanese netnews expects it: the body
// in ISO-2022-JP (7 bit) when every character fits it, else in UTF-8
// (8 bit); header fields with anything but ASCII as RFC 2047 B encoded
// words in the body's character set, folded as RFC 5322 allows; the MIME
// fields that name both; CR LF line ends. The framing that POST puts around
// it is nntp/'s.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace view {

enum class ComposeCharset {
  kUsAscii,    // nothing but ASCII anywhere
  kIso2022Jp,  // ASCII, JIS X 0201 Roman and JIS X 0208
  kUtf8,       // something that ISO-2022-JP cannot carry
};

// The MIME name of |charset|.
std::string_view CharsetName(ComposeCharset charset);

// Whether every character of the UTF-8 |text| is one of ISO-2022-JP's:
// ASCII, JIS X 0201 Roman (U+00A5, U+203E) or JIS X 0208 (as code page 932
// writes it without its extension rows; half-width katakana is not one).
bool FitsIso2022Jp(std::string_view utf8);

// The one character set that carries every one of |texts|.
ComposeCharset ChooseCharset(const std::vector<std::string_view>& texts);

// One line of |utf8| (no line end in it) in ISO-2022-JP, back in ASCII at
// its end. Characters that do not fit are '?' (check with FitsIso2022Jp).
std::string Iso2022JpLine(std::string_view utf8);

// The longest an encoded word is (RFC 2047, 2), and the longest a line
// holding one is (RFC 2047, 2) where a line can be kept that short.
constexpr std::size_t kMaxEncodedWord = 75;
constexpr std::size_t kMaxEncodedLine = 76;
// Where a field without encoded words is folded (RFC 5322, 2.1.1).
constexpr std::size_t kFoldedLine = 78;

// The header field |name|: |value| (UTF-8, unfolded) for the wire: each run
// of words with anything but ASCII made encoded words of |charset|, whole
// characters in each, each ISO-2022-JP word back in ASCII at its end; folded
// at the spaces between words. Lines are joined by CR LF; no CR LF at the
// end.
std::string EncodeHeaderField(std::string_view name, std::string_view value,
                              ComposeCharset charset);

struct ComposeField {
  std::string name;
  std::string value;  // UTF-8, unfolded
};

// The whole article for POST: the fields in order, then MIME-Version,
// Content-Type and Content-Transfer-Encoding, the empty line, and the body
// (UTF-8 lines ending in LF) in |charset|; every line ends in CR LF.
std::string EncodeArticle(const std::vector<ComposeField>& fields, std::string_view body,
                          ComposeCharset charset);

}  // namespace view
