#include "article.h"

#include <cstring>
#include <memory>
#include <string>

#include "../platform/ascii.h"
#include "../platform/text_decoder.h"
#include "article_lines.h"
#include "charset.h"
#include "controls.h"
#include "encoded_words.h"
#include "mime.h"
#include "transfer.h"
#include "unfold.h"
#include "utf8.h"

namespace view {

namespace {

// Fields whose values are identifiers, not text: shown as they came, with
// no encoded words decoded in them.
bool IsIdentifierField(std::string_view name) {
  static const char* const kIdentifiers[] = {
      "message-id",  "references", "in-reply-to", "path",    "newsgroups",
      "followup-to", "xref",       "supersedes",  "control", "distribution"};
  for (const char* identifier : kIdentifiers) {
    if (platform::EqualsIgnoringAsciiCase(name, identifier)) return true;
  }
  return false;
}

class ArticleRenderer {
 public:
  ArticleRenderer(const TextLines& article, const RenderedPiece& piece)
      : m_article(article), m_piece(piece) {}

  void Render() {
    RenderMessage(0, m_article.End());
    if (!m_out.empty()) m_piece(m_out);
  }

 private:
  // How deep messages enclosed in messages are shown inline; one deeper is
  // a summary line, so that no nesting can take the call stack.
  static constexpr int kMaxEnclosedDepth = 16;

  // The message whose lines run from |begin| to |end|: its header, and its
  // body by its parts.
  void RenderMessage(std::size_t begin, std::size_t end) {
    ArticleLines lines(m_article, begin, end);
    MimeHeader header;
    if (!RenderHeader(lines, header)) return;
    EndLine();
    VisitParts(m_article, lines.Offset(), end, header,
               [this](const MimePart& part) { RenderPart(part); });
  }

  // Renders the header fields up to the empty line; true when that line
  // came, a body following it.
  bool RenderHeader(ArticleLines& lines, MimeHeader& header) {
    std::string field;
    std::string_view line;
    bool ended = false;
    while (lines.Next(line)) {
      if (line.empty()) {
        ended = true;
        break;
      }
      if ((line[0] == ' ' || line[0] == '\t') && !field.empty()) {
        field.append("\r\n");
        field.append(line);
        continue;
      }
      RenderField(field, header);
      field.assign(line);
    }
    RenderField(field, header);
    return ended;
  }

  void RenderField(const std::string& folded, MimeHeader& header) {
    if (folded.empty()) return;
    const std::string field = Unfold(folded);
    header.TakeField(field);
    // The name is text of the server's too: it goes through the same
    // decoding as the value.
    std::string text;
    const std::size_t colon = field.find(':');
    if (colon != std::string::npos && IsIdentifierField(std::string_view(field).substr(0, colon))) {
      DecodeGuessed(field, text);
    } else {
      DecodeHeaderText(field, text);
    }
    AppendVisible(text, m_out);
    EndLine();
  }

  void EndLine() {
    m_out += '\n';
    if (m_out.size() >= kRenderedPieceBytes) {
      m_piece(m_out);
      m_out.clear();
    }
  }

  void RenderPart(const MimePart& part) {
    if (part.header.IsText() && (part.whole || part.header.subtype == "plain")) {
      RenderText(part);
    } else if (IsEnclosedMessage(part.header) && m_depth < kMaxEnclosedDepth) {
      RenderEnclosedMessage(part);
    } else {
      RenderSummary(part);
    }
  }

  // A message sent on inside this one (a forward, a digest's entry), in
  // the plain form that can be shown as it lies.
  static bool IsEnclosedMessage(const MimeHeader& header) {
    return header.type == "message" && header.subtype == "rfc822" &&
           header.encoding == TransferEncoding::kIdentity;
  }

  // The line that names the part, then the message's header and body, as
  // the article's are shown.
  void RenderEnclosedMessage(const MimePart& part) {
    std::string text = PartName(part.header);
    text += ']';
    AppendVisible(text, m_out);
    EndLine();
    ++m_depth;
    RenderMessage(part.begin, part.end);
    --m_depth;
  }

  // Text in UTF-8 or ASCII that is valid as it is needs no decoder: it is
  // shown straight from where it lies, a copy less for the bulk of news.
  enum class Unicode { kNo, kUtf8, kAscii };

  static bool IsAsIs(Unicode unicode, std::string_view text) {
    if (unicode == Unicode::kAscii) return platform::IsAscii(text);
    return unicode == Unicode::kUtf8 && IsValidUtf8(text);
  }

  // The decoder of the part's charset, or of the one guessed from |sample|
  // when it names none or one the platform does not know; |unicode| says
  // whether that is UTF-8 or ASCII. |asIs| is true when the guess already
  // found all of |sample| valid as it is (a guess of UTF-8 or ASCII is made
  // only so), so that it need not be checked again.
  static std::unique_ptr<platform::TextDecoder> DecoderFor(const MimeHeader& header,
                                                           std::string_view sample,
                                                           Unicode& unicode, bool& asIs) {
    std::unique_ptr<platform::TextDecoder> decoder;
    std::string name = header.charset;
    asIs = false;
    if (!name.empty()) decoder = OpenTextDecoder(name);
    if (decoder == nullptr) {
      name = std::string(GuessCharset(sample));
      decoder = OpenTextDecoder(name);
      asIs = decoder != nullptr && (name == "UTF-8" || name == "US-ASCII");
    }
    if (decoder == nullptr) {
      name = "UTF-8";
      decoder = OpenTextDecoder(name);
    }
    const std::string normal = NormalizedCharsetName(name);
    unicode = normal == "UTF8"      ? Unicode::kUtf8
              : normal == "USASCII" ? Unicode::kAscii
                                    : Unicode::kNo;
    return decoder;
  }

  // The byte order mark that some writers put before UTF-8 text: no
  // character of it, and not shown.
  static constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

  static bool StartsWithByteOrderMark(Unicode unicode, std::string_view text) {
    return unicode == Unicode::kUtf8 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  }

  void RenderText(const MimePart& part) {
    if (part.header.encoding == TransferEncoding::kIdentity) {
      RenderIdentityText(part);
      return;
    }
    const std::string bytes = TransferDecoded(part);
    Unicode unicode;
    bool asIs;
    std::unique_ptr<platform::TextDecoder> decoder = DecoderFor(part.header, bytes, unicode, asIs);
    std::string_view rest = bytes;
    if (StartsWithByteOrderMark(unicode, rest)) rest.remove_prefix(kByteOrderMark.size());
    const bool ends = rest.empty() || rest.back() == '\n';
    std::string text;
    // UTF-8 and ASCII are checked a piece at a time, each piece ending at
    // a line end: a piece that is valid as it is is shown as it is, one
    // that is not goes through the decoder. A line end leaves the decoder
    // with nothing held, so each piece decodes alone as it would in the
    // whole, and one broken character (often the last, cut short) costs
    // only its own piece a decoder.
    const bool checked = asIs || unicode != Unicode::kNo;
    while (!rest.empty()) {
      std::size_t size = std::min(rest.size(), kRenderedPieceBytes);
      if (checked) {
        // Pieces end at a line end, so that no control is cut in two.
        const std::size_t lf = rest.find('\n', size - 1);
        size = lf == std::string_view::npos ? rest.size() : lf + 1;
        const std::string_view piece = rest.substr(0, size);
        if (asIs || IsAsIs(unicode, piece)) {
          ShowAsIs(piece);
          rest.remove_prefix(size);
          continue;
        }
      }
      decoder->Feed(rest.substr(0, size), text);
      rest.remove_prefix(size);
      if (rest.empty()) decoder->Finish(text);
      Show(text);
    }
    if (!ends) EndLine();
  }

  // Lines as they came, gathered a piece at a time and decoded together.
  void RenderIdentityText(const MimePart& part) {
    Unicode unicode;
    bool asIs;
    const std::string_view body = m_article.Bytes(part.begin, part.end);
    std::unique_ptr<platform::TextDecoder> decoder = DecoderFor(part.header, body, unicode, asIs);
    ArticleLines lines(m_article, part.begin, part.end);
    std::string_view line;
    // The first line without the mark.
    const bool marked = StartsWithByteOrderMark(unicode, body);
    if (asIs || IsAsIs(unicode, body)) {
      if (marked && lines.Next(line)) {
        AppendVisible(line.substr(kByteOrderMark.size()), m_out);
        EndLine();
      }
      // Shown from where the lines lie, with no copy between, in pieces
      // that end where a line does.
      for (std::size_t at = lines.Offset(); at < part.end;) {
        at = AppendVisibleLines(m_article, at, part.end, m_out, kRenderedPieceBytes);
        if (m_out.size() >= kRenderedPieceBytes) {
          m_piece(m_out);
          m_out.clear();
        }
      }
      return;
    }
    std::string gathered;
    std::string text;
    bool more = lines.Next(line);
    if (more && marked) line.remove_prefix(kByteOrderMark.size());
    while (more) {
      gathered.append(line);
      gathered += '\n';
      more = lines.Next(line);
      if (more && gathered.size() < kRenderedPieceBytes) continue;
      // Each piece ends at a line end: no character of UTF-8 is cut.
      if (IsAsIs(unicode, gathered)) {
        ShowAsIs(gathered);
        gathered.clear();
        continue;
      }
      decoder->Feed(gathered, text);
      if (!more) decoder->Finish(text);
      gathered.clear();
      Show(text);
    }
  }

  // Shows decoded |text| and empties it.
  void Show(std::string& text) {
    ShowAsIs(text);
    text.clear();
  }

  void ShowAsIs(std::string_view text) {
    AppendVisible(text, m_out, true);
    if (m_out.size() >= kRenderedPieceBytes && m_out.back() == '\n') {
      m_piece(m_out);
      m_out.clear();
    }
  }

  // The part's bytes with its transfer encoding undone, each line end an
  // LF. A line that is not base64 in a base64 part is kept as it came.
  std::string TransferDecoded(const MimePart& part) const {
    std::string bytes;
    ArticleLines lines(m_article, part.begin, part.end);
    std::string_view line;
    if (part.header.encoding == TransferEncoding::kBase64) {
      bytes.reserve((part.end - part.begin) / 4 * 3);
      Base64Lines base64;
      while (lines.Next(line)) {
        if (!base64.Line(line, bytes)) {
          bytes.append(line);
          bytes += '\n';
        }
      }
    } else {
      bytes.reserve(part.end - part.begin);
      while (lines.Next(line)) {
        if (!DecodeQuotedPrintableLine(line, bytes)) bytes += '\n';
      }
    }
    // CR LF, the line end of text in MIME, as LF: the text between the CRs
    // moved down in blocks.
    std::size_t kept = 0;
    std::size_t from = 0;
    for (std::size_t cr; (cr = bytes.find("\r\n", from)) != std::string::npos; from = cr + 1) {
      std::memmove(&bytes[kept], bytes.data() + from, cr - from);
      kept += cr - from;
    }
    const std::size_t rest = bytes.size() - from;
    if (rest > 0) std::memmove(&bytes[kept], bytes.data() + from, rest);
    bytes.resize(kept + rest);
    return bytes;
  }

  // "[type/subtype name size bytes]" for a part that is not shown.
  void RenderSummary(const MimePart& part) {
    std::size_t size = 0;
    ArticleLines lines(m_article, part.begin, part.end);
    std::string_view line;
    while (lines.Next(line)) {
      if (part.header.encoding != TransferEncoding::kBase64) {
        size += line.size() + 2;
        continue;
      }
      for (char c : line) {
        if (IsBase64Alphabet(c)) ++size;
      }
    }
    if (part.header.encoding == TransferEncoding::kBase64) size = Base64DecodedSize(size);
    std::string text = PartName(part.header);
    text += " " + std::to_string(size) + " bytes]";
    AppendVisible(text, m_out);
    EndLine();
  }

  // "[type/subtype name" of a part, as UTF-8 that is yet to be made visible.
  static std::string PartName(const MimeHeader& header) {
    // The type is the server's bytes: decoded as any raw text is.
    std::string text;
    DecodeGuessed("[" + header.type + "/" + header.subtype, text);
    if (!header.fileName.empty()) {
      text += ' ';
      // A name in the charset RFC 2231 gave it, else as header text is.
      if (header.fileNameCharset.empty() ||
          !DecodeCharset(header.fileNameCharset, header.fileName, text)) {
        DecodeHeaderText(header.fileName, text);
      }
    }
    return text;
  }

  const TextLines& m_article;
  const RenderedPiece& m_piece;
  std::string m_out;
  int m_depth = 0;  // of the message being shown in the article
};

}  // namespace

void RenderArticle(const TextLines& article, const RenderedPiece& piece) {
  ArticleRenderer(article, piece).Render();
}

}  // namespace view
