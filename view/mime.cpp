#include "mime.h"

#include <algorithm>
#include <unordered_map>

#include "../platform/ascii.h"
#include "article_lines.h"
#include "transfer.h"
#include "unfold.h"

namespace view {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = platform::AsciiToLower(c);
  return lower;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return platform::EqualsIgnoringAsciiCase(a, b);
}

// |value| with each comment (RFC 5322, 3.2.2: "(...)", nested, with
// backslash quoting) made one space, as a comment separates what is around
// it; quoted strings are kept as they are. A comment that is not closed
// runs to the end.
std::string WithoutComments(std::string_view value) {
  if (value.find('(') == std::string_view::npos) return std::string(value);
  std::string kept;
  kept.reserve(value.size());
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (depth == 0 && !quoted && c == '(') {
      depth = 1;
      kept += ' ';
    } else if (depth > 0) {
      if (c == '\\') {
        ++i;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
    } else {
      kept += c;
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && quoted && i + 1 < value.size()) {
        kept += value[++i];
      }
    }
  }
  return kept;
}

// The parameters of a value, split at the ';' outside quotes, each
// "name=value" with the value unquoted.
struct Parameter {
  std::string name;  // lower case
  std::string value;
};

// At the top of the loop |i| is at a ';' or is npos. From text/plain; name="a;b"; x=1 come name
// with a;b and x with 1, as the ';' in the quotes is passed over before the next one is looked
// for.
std::vector<Parameter> Parameters(std::string_view value) {
  std::vector<Parameter> parameters;
  std::size_t i = value.find(';');
  while (i != std::string_view::npos && i < value.size()) {
    ++i;
    const std::size_t equals = value.find_first_of("=;", i);
    // A piece without '=' is skipped: |i| is left on its ';', which the next turn steps over, or
    // at npos, which ends the loop.
    if (equals == std::string_view::npos || value[equals] == ';') {
      i = equals;
      continue;
    }
    Parameter parameter;
    parameter.name = Lower(Trimmed(value.substr(i, equals - i)));
    i = equals + 1;
    while (i < value.size() && IsSpace(value[i])) ++i;
    if (i < value.size() && value[i] == '"') {
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        // A backslash makes the next character literal, so \" does not end the value.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        parameter.value += value[i];
      }
      // Text between the closing quote and the next ';' is dropped. With no closing quote the
      // value runs to the end and the loop ends here.
      i = value.find(';', i);
    } else {
      const std::size_t end = value.find(';', i);
      parameter.value = std::string(Trimmed(
          value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
      i = end;
    }
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

// RFC 2231's charset'lang' before the %XX of an encoded value (the only
// one, or the first piece): taken off |text|, the charset returned. Empty,
// with |text| as it was, when there is none.
std::string TakeCharsetAndLanguage(std::string_view& text) {
  const std::size_t quote = text.find('\'');
  const std::size_t second = quote == std::string_view::npos ? quote : text.find('\'', quote + 1);
  if (second == std::string_view::npos) return std::string();
  std::string charset(text.substr(0, quote));
  text.remove_prefix(second + 1);
  return charset;
}

// RFC 2231's %XX made bytes.
std::string PercentDecoded(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int byte = text[i] == '%' && i + 2 < text.size() ? HexByte(text.substr(i + 1)) : -1;
    if (byte >= 0) {
      bytes += static_cast<char>(byte);
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The bytes of an encoded value, |first| when it may begin with a charset
// and language, which go to |charset|.
std::string EncodedValue(std::string_view text, bool first, std::string* charset) {
  if (first) {
    std::string named = TakeCharsetAndLanguage(text);
    if (charset != nullptr) *charset = std::move(named);
  }
  return PercentDecoded(text);
}

// One piece of a value that RFC 2231 continues over name*0, name*1...
struct Piece {
  unsigned long number;
  bool encoded;  // name*N*=
  const std::string* value;
};

// A piece's number: the digits after "name*" (and before a last '*'); more
// digits than any real value has are no number.
constexpr std::size_t kMaxPieceDigits = 9;

bool PieceOf(const Parameter& parameter, const std::string& wanted, Piece& piece) {
  if (parameter.name.size() <= wanted.size() + 1 ||
      parameter.name.compare(0, wanted.size(), wanted) != 0 || parameter.name[wanted.size()] != '*')
    return false;
  std::string_view digits = std::string_view(parameter.name).substr(wanted.size() + 1);
  piece.encoded = digits.back() == '*';
  if (piece.encoded) digits.remove_suffix(1);
  if (digits.empty() || digits.size() > kMaxPieceDigits ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  piece.number = 0;
  for (char digit : digits)
    piece.number = piece.number * 10 + static_cast<unsigned long>(digit - '0');
  piece.value = &parameter.value;
  return true;
}

// The MIME type before the first ';', split at '/'.
void TakeType(std::string_view value, MimeHeader& header) {
  const std::string type = Lower(Trimmed(value.substr(0, value.find(';'))));
  const std::size_t slash = type.find('/');
  // Without text on both sides of the slash the header keeps the type it had, text/plain in a new
  // one.
  if (slash == std::string::npos || slash == 0 || slash + 1 == type.size()) return;
  header.type = Trimmed(type.substr(0, slash));
  header.subtype = Trimmed(type.substr(slash + 1));
}

// ParameterOf of a value whose comments are already taken out.
std::string ParameterOfUncommented(std::string_view value, std::string_view name,
                                   std::string* charset = nullptr) {
  if (charset != nullptr) charset->clear();
  const std::string wanted = Lower(name);
  const std::vector<Parameter> parameters = Parameters(value);
  std::vector<Piece> pieces;
  for (const Parameter& parameter : parameters) {
    if (parameter.name == wanted) return parameter.value;
    if (parameter.name == wanted + "*") return EncodedValue(parameter.value, true, charset);
    Piece piece;
    if (PieceOf(parameter, wanted, piece)) pieces.push_back(piece);
  }
  // The pieces joined by their numbers, whatever order they came in; of two
  // with one number the first; where one is missing, the rest close up.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.number < b.number; });
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    if (i > 0 && pieces[i - 1].number == piece.number) continue;
    joined += piece.encoded ? EncodedValue(*piece.value, piece.number == 0, charset) : *piece.value;
  }
  return joined;
}

}  // namespace

std::string ParameterOf(std::string_view value, std::string_view name, std::string* charset) {
  return ParameterOfUncommented(WithoutComments(value), name, charset);
}

void MimeHeader::TakeField(std::string_view field) {
  const std::size_t colon = field.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = Trimmed(field.substr(0, colon));
  const std::string uncommented = WithoutComments(field.substr(colon + 1));
  const std::string_view value = Trimmed(uncommented);
  if (SameName(name, "Content-Type")) {
    TakeType(value, *this);
    charset = ParameterOfUncommented(value, "charset");
    boundary = ParameterOfUncommented(value, "boundary");
    if (fileName.empty()) fileName = ParameterOfUncommented(value, "name", &fileNameCharset);
  } else if (SameName(name, "Content-Transfer-Encoding")) {
    const std::string encodingName = Lower(value);
    encoding = encodingName == "base64"             ? TransferEncoding::kBase64
               : encodingName == "quoted-printable" ? TransferEncoding::kQuotedPrintable
                                                    : TransferEncoding::kIdentity;
  } else if (SameName(name, "Content-Disposition")) {
    std::string nameCharset;
    std::string name = ParameterOfUncommented(value, "filename", &nameCharset);
    if (!name.empty()) {
      fileName = std::move(name);
      fileNameCharset = std::move(nameCharset);
    }
  }
}

namespace {

// The header of a multipart's body shown as text: text/plain, in the
// multipart's charset and transfer encoding.
MimeHeader TextHeader(std::string charset, TransferEncoding encoding) {
  MimeHeader text;
  text.charset = std::move(charset);
  text.encoding = encoding;
  return text;
}

// What a part's header is taken for: a multipart with no boundary, whose
// parts cannot be found, is text.
MimeHeader PartHeader(const MimeHeader& header) {
  return header.type == "multipart" ? TextHeader(header.charset, header.encoding) : header;
}

// The walk over the lines of a multipart body.
class PartFinder {
 public:
  PartFinder(const TextLines& lines, const PartVisitor& visit) : m_lines(lines), m_visit(visit) {}

  void Walk(std::size_t begin, std::size_t end, const MimeHeader& top) {
    ArticleLines lines(m_lines, begin, end);
    Open(top, begin);
    std::string_view line;
    for (std::size_t at = lines.Offset(); lines.Next(line); at = lines.Offset()) {
      if (m_inPart && !IsDelimiter(line)) continue;
      if (IsDelimiter(line)) {
        Delimiter(line, at, lines.Offset());
      } else if (m_inHeader) {
        HeaderLine(line, lines.Offset());
      }
    }
    EndPart(lines.Offset());
    while (!m_frames.empty()) Pop(lines.Offset());
  }

 private:
  struct Frame {
    std::string boundary;
    std::size_t shadowed;  // the frame the same boundary named before, or kNone
    std::size_t begin;     // of the multipart's body
    std::string charset;   // and encoding: the multipart's, for its body shown as text
    TransferEncoding encoding;
    bool yielded;  // whether a part was found in it
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Starts the body of |header| at |begin|: a multipart opens a frame,
  // anything else is a part.
  void Open(const MimeHeader& header, std::size_t begin) {
    m_inHeader = false;
    if (!header.IsMultipart()) {
      m_part = {PartHeader(header), begin, begin, m_frames.empty()};
      m_inPart = true;
      return;
    }
    const auto found = m_byBoundary.find(header.boundary);
    const std::size_t shadowed = found == m_byBoundary.end() ? kNone : found->second;
    m_frames.push_back({header.boundary, shadowed, begin, header.charset, header.encoding, false});
    m_byBoundary[header.boundary] = m_frames.size() - 1;
    m_inPart = false;
  }

  // The open frame that |line| is a delimiter of, or kNone; |closes| when
  // it is the closing one ("--boundary--").
  std::size_t FrameOf(std::string_view line, bool& closes) const {
    if (m_frames.empty() || line.size() < 3 || line[0] != '-' || line[1] != '-') return kNone;
    std::string_view rest = line.substr(2);
    while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
    // The whole text is tried first, so with a boundary "x--" the line "--x--" opens a part. If
    // only "x" is open, the second lookup finds it and the line closes it.
    auto found = m_byBoundary.find(std::string(rest));
    closes = false;
    if (found == m_byBoundary.end() && rest.size() > 2 && rest.substr(rest.size() - 2) == "--") {
      found = m_byBoundary.find(std::string(rest.substr(0, rest.size() - 2)));
      closes = true;
    }
    return found == m_byBoundary.end() ? kNone : found->second;
  }

  bool IsDelimiter(std::string_view line) const {
    bool closes = false;
    return FrameOf(line, closes) != kNone;
  }

  void Delimiter(std::string_view line, std::size_t at, std::size_t next) {
    bool closes = false;
    const std::size_t frame = FrameOf(line, closes);
    EndPart(at);
    // The frames inside this one end with it, closed or not.
    while (m_frames.size() > frame + 1) Pop(at);
    if (closes) {
      Pop(at);
      m_inHeader = false;
      return;
    }
    m_inHeader = true;
    m_header = MimeHeader();
    m_field.clear();
    m_headerEnd = next;
  }

  void HeaderLine(std::string_view line, std::size_t next) {
    if (line.empty()) {
      TakeField();
      Open(m_header, next);
      return;
    }
    // A line that starts with a space or TAB continues the field, so a field is known to be
    // complete only when the next one starts or the header ends.
    if (!IsSpace(line[0])) TakeField();
    m_field.append(line);
    m_field.append("\r\n");
    m_headerEnd = next;
  }

  void TakeField() {
    if (!m_field.empty()) m_header.TakeField(Unfold(m_field));
    m_field.clear();
  }

  void EndPart(std::size_t at) {
    if (m_inPart) {
      m_part.end = at;
      Visit(m_part);
    }
    m_inPart = false;
    if (m_inHeader) {
      // A part whose header the text cut off, or the next delimiter: what
      // is there is its header, and its body is empty.
      m_inHeader = false;
      TakeField();
      Visit({PartHeader(m_header), m_headerEnd, m_headerEnd, false});
    }
  }

  void Visit(const MimePart& part) {
    if (!m_frames.empty()) m_frames.back().yielded = true;
    m_visit(part);
  }

  // Closes the innermost frame at |at|. A multipart in which no part was
  // found (its boundary never came) is its body, shown as text.
  void Pop(std::size_t at) {
    Frame& top = m_frames.back();
    if (top.shadowed == kNone) {
      m_byBoundary.erase(top.boundary);
    } else {
      m_byBoundary[top.boundary] = top.shadowed;
    }
    if (top.yielded) {
      m_frames.pop_back();
      // Its parts are the enclosing frame's too.
      if (!m_frames.empty()) m_frames.back().yielded = true;
      return;
    }
    const MimePart body{TextHeader(std::move(top.charset), top.encoding), top.begin, at,
                        m_frames.size() == 1};
    m_frames.pop_back();
    Visit(body);
  }

  const TextLines& m_lines;
  // Held by reference, so the visitor must outlive the finder.
  const PartVisitor& m_visit;
  MimePart m_part{MimeHeader(), 0, 0, false};  // the one being walked, while m_inPart
  std::vector<Frame> m_frames;
  std::unordered_map<std::string, std::size_t> m_byBoundary;  // the innermost frame of each
  bool m_inPart = false;
  bool m_inHeader = false;
  MimeHeader m_header;  // of the part whose header is being read
  std::string m_field;
  std::size_t m_headerEnd = 0;
};

}  // namespace

std::vector<MimePart> FindParts(const TextLines& lines, std::size_t begin, const MimeHeader& top) {
  std::vector<MimePart> parts;
  VisitParts(lines, begin, lines.End(), top,
             [&parts](const MimePart& part) { parts.push_back(part); });
  return parts;
}

void VisitParts(const TextLines& lines, std::size_t begin, std::size_t end, const MimeHeader& top,
                const PartVisitor& visit) {
  if (!top.IsMultipart()) {
    visit({PartHeader(top), begin, end, true});
    return;
  }
  PartFinder(lines, visit).Walk(begin, end, top);
}

}  // namespace view
