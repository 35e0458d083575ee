#include "draft.h"

#include "../platform/ascii.h"

namespace {

constexpr std::string_view kSignatureLine = "-- ";
constexpr std::string_view kReferencesName = "References: ";

// The lines of |text|, each without its LF (and a CR before it).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool IsBlank(std::string_view line) { return Trimmed(line).empty(); }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The header fields of a rendered article, by name, and where its body
// starts.
struct RenderedArticle {
  std::vector<view::ComposeField> fields;
  std::string_view body;

  std::string Field(std::string_view name) const {
    for (const view::ComposeField& field : fields) {
      if (platform::EqualsIgnoringAsciiCase(field.name, name)) return field.value;
    }
    return "";
  }
};

RenderedArticle ReadRendered(std::string_view rendered) {
  RenderedArticle article;
  std::size_t at = 0;
  while (at < rendered.size()) {
    const std::size_t end = std::min(rendered.find('\n', at), rendered.size());
    const std::string_view line = rendered.substr(at, end - at);
    at = std::min(end + 1, rendered.size());
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    article.fields.push_back(
        {std::string(line.substr(0, colon)), std::string(Trimmed(line.substr(colon + 1)))});
  }
  article.body = rendered.substr(at);
  return article;
}

// The header lines and the body's end that every draft has.
std::string DraftHead(std::string_view newsgroups, std::string_view subject,
                      const DraftAuthor& author, bool followupTo) {
  std::string text = "Newsgroups: " + std::string(newsgroups) + "\n";
  text += "Subject: " + std::string(subject) + "\n";
  text += "From: " + author.from + "\n";
  if (followupTo) text += "Followup-To: \n";
  if (!author.organization.empty()) text += "Organization: " + author.organization + "\n";
  text += "\n";
  return text;
}

std::string Signature(const DraftAuthor& author) {
  if (author.signature.empty()) return "";
  std::string text = "\n" + std::string(kSignatureLine) + "\n" + author.signature;
  if (text.back() != '\n') text += '\n';
  return text;
}

// The identifiers of a References value, oldest first.
std::vector<std::string_view> Identifiers(std::string_view value) {
  std::vector<std::string_view> ids;
  std::size_t at = 0;
  while ((at = value.find_first_not_of(" \t", at)) != std::string_view::npos) {
    const std::size_t end = std::min(value.find_first_of(" \t", at), value.size());
    ids.push_back(value.substr(at, end - at));
    at = end;
  }
  return ids;
}

}  // namespace

Draft NewArticleDraft(std::string_view group, const DraftAuthor& author) {
  Draft draft;
  draft.text = DraftHead(group, "", author, false) + "\n" + Signature(author);
  return draft;
}

std::string ReplySubject(std::string_view subject) {
  if (StartsWithIgnoringCase(subject, "re:")) return std::string(subject);
  return "Re: " + std::string(subject);
}

std::string JoinReferences(std::string_view parentReferences, std::string_view messageId) {
  std::vector<std::string_view> ids = Identifiers(parentReferences);
  if (!messageId.empty()) ids.push_back(messageId);
  auto length = [&ids] {
    std::size_t size = kReferencesName.size();
    for (std::string_view id : ids) size += id.size() + 1;
    return ids.empty() ? size : size - 1;
  };
  while (ids.size() > 2 && length() > kMaxWireLineBytes) ids.erase(ids.begin() + 1);
  std::string joined;
  for (std::string_view id : ids) {
    if (!joined.empty()) joined += ' ';
    joined.append(id);
  }
  return joined;
}

bool FollowupDraft(std::string_view rendered, const DraftAuthor& author, Draft& draft) {
  const RenderedArticle parent = ReadRendered(rendered);
  std::string newsgroups = parent.Field("Followup-To");
  if (platform::EqualsIgnoringAsciiCase(newsgroups, "poster")) return false;
  if (newsgroups.empty()) newsgroups = parent.Field("Newsgroups");
  const std::string messageId = parent.Field("Message-ID");
  const std::string from = parent.Field("From");
  draft.references = JoinReferences(parent.Field("References"), messageId);
  draft.attribution =
      messageId.empty() ? from + " wrote:" : "In article " + messageId + ", " + from + " wrote:";
  draft.text = DraftHead(newsgroups, ReplySubject(parent.Field("Subject")), author,
                         newsgroups.find(',') != std::string::npos);
  draft.text += draft.attribution + "\n";
  for (std::string_view line : Lines(parent.body)) {
    draft.text += line.empty() ? ">" : "> ";
    draft.text.append(line);
    draft.text += '\n';
  }
  draft.text += "\n" + Signature(author);
  return true;
}

ParsedDraft ParseDraft(std::string_view text) {
  ParsedDraft draft;
  // The byte order mark that some editors (Windows' Notepad) write first.
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::vector<view::ComposeField> fields;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = std::min(end + 1, text.size());
    ++draft.bodyLine;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
      fields.back().value += " ";
      fields.back().value.append(Trimmed(line));
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        line.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
      draft.malformed = true;
      continue;
    }
    fields.push_back(
        {std::string(line.substr(0, colon)), std::string(Trimmed(line.substr(colon + 1)))});
  }
  for (view::ComposeField& field : fields) {
    const bool ours = platform::EqualsIgnoringAsciiCase(field.name, "MIME-Version") ||
                      StartsWithIgnoringCase(field.name, "Content-");
    if (!ours && !field.value.empty()) draft.fields.push_back(std::move(field));
  }
  draft.body.assign(text.substr(at));
  if (!draft.body.empty() && draft.body.back() != '\n') draft.body += '\n';
  return draft;
}

std::string FieldValue(const ParsedDraft& draft, std::string_view name) {
  for (const view::ComposeField& field : draft.fields) {
    if (platform::EqualsIgnoringAsciiCase(field.name, name)) return field.value;
  }
  return "";
}

DraftVerdict CheckDraft(const ParsedDraft& draft, std::string_view attribution) {
  if (draft.malformed) return DraftVerdict::kMalformedHeader;
  if (FieldValue(draft, "Newsgroups").empty()) return DraftVerdict::kNoNewsgroups;
  if (FieldValue(draft, "Subject").empty()) return DraftVerdict::kNoSubject;
  bool anyText = false;
  bool ownText = false;
  for (std::string_view line : Lines(draft.body)) {
    if (line == kSignatureLine) break;
    if (IsBlank(line)) continue;
    anyText = true;
    const bool quoted = line[0] == '>' || (!attribution.empty() && line == attribution);
    if (!quoted) ownText = true;
  }
  if (!anyText) return DraftVerdict::kEmptyBody;
  if (!ownText) return DraftVerdict::kOnlyQuoted;
  return DraftVerdict::kPostable;
}

bool HasOverlongLine(std::string_view article) {
  for (std::size_t at = 0; at < article.size();) {
    const std::size_t end = std::min(article.find("\r\n", at), article.size());
    if (end - at > kMaxWireLineBytes) return true;
    at = end + 2;
  }
  return false;
}

std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(line[at]);
    if (c < 0x80) {
      ++columns;
    } else if (c >= 0xc0) {
      // U+FF61 to U+FF9F, half-width katakana: EF BD A1..BF, EF BE 80..9F.
      const std::string_view rest = line.substr(at);
      const bool halfWidth = rest.size() >= 3 && c == 0xef &&
                             ((rest[1] == '\xbd' && static_cast<unsigned char>(rest[2]) >= 0xa1) ||
                              (rest[1] == '\xbe' && static_cast<unsigned char>(rest[2]) <= 0x9f));
      columns += halfWidth ? 1 : 2;
    }
  }
  return columns;
}

std::size_t FirstWideLine(std::string_view body) {
  std::size_t number = 1;
  for (std::string_view line : Lines(body)) {
    if (Columns(line) > kWarnedColumns) return number;
    ++number;
  }
  return 0;
}
