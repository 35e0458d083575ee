#include "subject_lines.h"

namespace {

// The largest article number (RFC 3977, 6: at most 2^31 - 1).
constexpr std::int64_t kMaxArticleNumber = 2147483647;
// Digits beyond these are not a valid article number.
constexpr std::size_t kMaxNumberDigits = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The article number at the front of |line|, and where it ends; false when
// there is none, or it is too large.
bool ReadNumber(std::string_view line, std::int64_t& number, std::size_t& end) {
  end = 0;
  number = 0;
  while (end < line.size() && IsDigit(line[end])) {
    if (end == kMaxNumberDigits) return false;
    number = number * 10 + (line[end] - '0');
    ++end;
  }
  return end > 0 && number <= kMaxArticleNumber;
}

}  // namespace

bool ParseSubjectLine(SubjectForm form, std::string_view line, std::int64_t after,
                      std::int64_t last, SubjectLine& parsed) {
  std::size_t end;
  if (!ReadNumber(line, parsed.number, end)) return false;
  if (parsed.number <= after || parsed.number > last) return false;
  std::string_view rest = line.substr(end);
  switch (form) {
    case SubjectForm::kHdr:
    case SubjectForm::kXhdr:
      // An article without the header: the number alone, or with a space.
      if (!rest.empty() && rest[0] != ' ') return false;
      if (!rest.empty()) rest.remove_prefix(1);
      // XHDR's word for a header that is not there (RFC 2980, 2.6).
      if (form == SubjectForm::kXhdr && rest == "(none)") rest = std::string_view();
      break;
    case SubjectForm::kOver:
    case SubjectForm::kXover: {
      if (rest.empty() || rest[0] != '\t') return false;
      rest.remove_prefix(1);
      const std::size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) return false;
      rest = rest.substr(0, tab);
      break;
    }
    case SubjectForm::kHead:
      return false;
  }
  if (rest.find('\r') != std::string_view::npos) return false;
  parsed.subject = rest;
  return true;
}

std::string ViewSubjectText(std::string_view field) {
  std::string text;
  text.reserve(field.size() + 1);
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // A CR LF pair is a fold (or the field's end): it goes, the space or
    // TAB after it stays.
    if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n') {
      ++i;
      continue;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank && text.empty()) continue;
    if (text.empty()) text += ' ';
    text += blank ? ' ' : c;
  }
  return text;
}
