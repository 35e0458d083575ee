// MIME (RFC 2045, 2046, 2231): the fields that say what a body is, and the
// structure of a multipart body, found in one pass over its lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "article_lines.h"

namespace view {

enum class TransferEncoding { kIdentity, kBase64, kQuotedPrintable };

// What the MIME fields of one header say about its body.
struct MimeHeader {
  std::string type = "text";  // in lower case
  std::string subtype = "plain";
  std::string charset;          // as given; empty when none is
  std::string boundary;         // of a multipart body
  std::string fileName;         // Content-Disposition's filename, else Content-Type's name
  std::string fileNameCharset;  // what RFC 2231 names for fileName; empty when nothing does
  TransferEncoding encoding = TransferEncoding::kIdentity;

  bool IsMultipart() const { return type == "multipart" && !boundary.empty(); }
  bool IsText() const { return type == "text"; }

  // Takes in one unfolded header field, "Name: value"; other fields than
  // Content-Type, Content-Transfer-Encoding and Content-Disposition change
  // nothing. Names and values are read in any case, and comments in values
  // ("base64 (binary)") are ignored.
  void TakeField(std::string_view field);
};

// The value of the parameter |name| of a Content-Type or
// Content-Disposition value (after its first ';'), unquoted, comments
// outside quotes ignored; RFC 2231's name*=charset'lang'%XX and name*0,
// name*1... (joined by their numbers, in whatever order they come) made
// one, as its raw bytes (the caller decodes them). The charset that
// name*= or name*0*= names goes to |charset| (empty when none does). Empty
// when absent.
std::string ParameterOf(std::string_view value, std::string_view name,
                        std::string* charset = nullptr);

// One part of a body that is no multipart: what its header says, and where
// its lines are among the article's.
struct MimePart {
  MimeHeader header;
  std::size_t begin;  // the first line of the body
  std::size_t end;    // just after its last line
  bool whole;         // the single part of a body that is no multipart
};

// The parts of the body whose lines run from the position |begin| to the
// end of |lines| and whose header is |top|, in the order they come. A multipart
// part nested in another is walked in the same loop, with a stack of the
// open boundaries, so that depth costs memory in proportion to the input
// and never the call stack. Preambles, epilogues and the delimiter lines
// are no part. A multipart in which no part is found (its boundary never
// comes, or it names none) is one part of type text/plain: its whole body,
// up to its closing delimiter or the outer one that ends it.
std::vector<MimePart> FindParts(const TextLines& lines, std::size_t begin, const MimeHeader& top);

// The same for the lines begin..end, each part handed to |visit| as soon as
// its end is known, so that only the open boundaries are kept, whatever the
// number of parts.
using PartVisitor = std::function<void(const MimePart& part)>;
void VisitParts(const TextLines& lines, std::size_t begin, std::size_t end, const MimeHeader& top,
                const PartVisitor& visit);

}  // namespace view
