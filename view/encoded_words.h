// The text of a header field as its author wrote it: encoded words
// (RFC 2047) decoded, and the text between them, raw bytes that name no
// character set, in the character set that GuessCharset finds for the field.
#pragma once

#include <string>
#include <string_view>

namespace view {

// Appends the text of the unfolded field body |text| to |utf8|.
// - An encoded word =?charset?B?...?= or =?charset?Q?...?= is decoded
//   (the charset may carry an RFC 2231 language, charset*lang), wherever it
//   stands: many senders run it into the text around it.
// - Whitespace between two encoded words is dropped; the bytes of adjacent
//   words in one character set are decoded together, so that a character
//   that the sender split over two words is whole.
// - A word whose character set the platform does not know, or whose
//   encoding is broken, stays as received.
void DecodeHeaderText(std::string_view text, std::string& utf8);

}  // namespace view
