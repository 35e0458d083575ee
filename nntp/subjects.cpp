// Subjects of a range of articles in one request per piece of the range:
// HDR, OVER, XHDR or XOVER, whichever the server takes, or STAT and HEAD as
// Titles asks for them. The pieces after the first go out while the replies
// of those before are read, a few at a time, so that the memory held stays
// that of one line, and a break reads at most those pieces to their ends.
#include <algorithm>
#include <deque>

#include "nntp.h"
#include "server_connection.h"

namespace {

// Article numbers asked for in one piece at first; a piece that gave few
// subjects (a range with many numbers missing) lets the next ones span more.
constexpr std::int64_t kFirstPieceSpan = 2000;
constexpr std::int64_t kMaxPieceSpan = 1 << 20;
// Pieces in flight once the form has answered.
constexpr std::size_t kPiecesAhead = 3;

struct FormRequest {
  const char* command;  // with its arguments up to the range
  const char* code;     // of the reply that has the block
};

FormRequest RequestOf(SubjectForm form) {
  switch (form) {
    case SubjectForm::kHdr:
      return {"HDR Subject ", "225"};
    case SubjectForm::kOver:
      return {"OVER ", "224"};
    case SubjectForm::kXhdr:
      return {"XHDR Subject ", "221"};
    case SubjectForm::kXover:
    case SubjectForm::kHead:
      break;
  }
  return {"XOVER ", "224"};
}

unsigned BitOf(SubjectForm form) { return 1u << static_cast<unsigned>(form); }

SubjectForm After(SubjectForm form) { return static_cast<SubjectForm>(static_cast<int>(form) + 1); }

bool ReplyIs(const std::string& statusLine, const char* code) {
  return statusLine.compare(0, 3, code) == 0;
}

// 500, 501, 503: the server does not do the request, or not so.
bool IsRefusalOfForm(const std::string& statusLine) {
  return ReplyIs(statusLine, "500") || ReplyIs(statusLine, "501") || ReplyIs(statusLine, "503");
}

struct Piece {
  std::int64_t first;
  std::int64_t last;
};

}  // namespace

SubjectForm CNNTP::UsableSubjectForm(SubjectForm form) const {
  for (; form != SubjectForm::kHead; form = After(form)) {
    if ((m_refusedSubjectForms & BitOf(form)) != 0) continue;
    // HDR and OVER where they are listed; the older XHDR and XOVER
    // (RFC 2980) are never listed, and are tried.
    if (form == SubjectForm::kHdr && !m_capabilities.Has("HDR")) continue;
    if (form == SubjectForm::kOver && !m_capabilities.Has("OVER")) continue;
    return form;
  }
  return form;
}

CNNTP::PieceEnd CNNTP::ReadSubjectPiece(SubjectForm form, std::int64_t first, std::int64_t last,
                                        const TitleVisitor& visit, std::size_t& lines) {
  std::string statusLine;
  if (!ReceiveLine('\n', statusLine)) return PieceEnd::kCut;
  if (!ReplyIs(statusLine, RequestOf(form).code)) {
    // Another success code has no block we know of: the form is not done
    // as it should be, and is not asked for again.
    if (IsRefusalOfForm(statusLine) || statusLine.compare(0, 1, "2") == 0) {
      return PieceEnd::kRefused;
    }
    // No article in the range (420 and 423 of RFC 3977, 8.5).
    if (ReplyIs(statusLine, "420") || ReplyIs(statusLine, "423")) return PieceEnd::kRead;
    // Any other refusal (no group, a login wanted) is the status text, as
    // for a refused STAT, for the listing to judge.
    m_status = statusLine;
    return visit(static_cast<int>(first), false) ? PieceEnd::kFailed : PieceEnd::kStopped;
  }
  std::int64_t after = first - 1;
  bool stopped = false;
  bool broken = false;
  const bool complete = m_connection->ReadBlock([&](std::string_view line) {
    if (stopped || broken) return;
    SubjectLine parsed;
    if (!ParseSubjectLine(form, line, after, last, parsed)) {
      broken = true;
      return;
    }
    after = parsed.number;
    ++lines;
    m_status.assign(parsed.subject.data(), parsed.subject.size());
    m_subjectFolds.clear();
    if (!visit(static_cast<int>(parsed.number), true)) stopped = true;
  });
  if (broken) return complete ? PieceEnd::kBroken : PieceEnd::kCut;
  if (!complete) return PieceEnd::kCut;
  return stopped ? PieceEnd::kStopped : PieceEnd::kRead;
}

CNNTP::SubjectsEnd CNNTP::Subjects(std::int64_t from, std::int64_t last,
                                   const TitleVisitor& visit) {
  if (!m_connected || last < 1 || from > last) {
    Titles(from, last, visit);
    return SubjectsEnd::kListed;
  }
  from = std::max<std::int64_t>(from, 1);
  SubjectForm form = UsableSubjectForm(SubjectForm::kHdr);
  std::deque<Piece> ahead;
  // The replies of the pieces asked for beyond the one that ended the
  // listing, read and dropped.
  const auto dropAhead = [this, &ahead, &form] {
    std::string statusLine;
    for (; !ahead.empty(); ahead.pop_front()) {
      if (!ReceiveLine('\n', statusLine)) return;
      if (ReplyIs(statusLine, RequestOf(form).code))
        m_connection->ReadBlock([](std::string_view) {});
    }
  };
  std::int64_t next = from;  // the first number not yet asked for
  std::int64_t span = kFirstPieceSpan;
  // A form is asked for one piece at a time until it has answered once, so
  // that a refusal costs one request.
  bool answered = false;
  for (;;) {
    if (form == SubjectForm::kHead) {
      Titles(next, last, visit);
      return SubjectsEnd::kListed;
    }
    const FormRequest request = RequestOf(form);
    std::string requests;
    while (ahead.size() < (answered ? kPiecesAhead : 1) && next <= last) {
      const std::int64_t pieceLast = std::min(last, next + span - 1);
      requests += request.command + std::to_string(next) + '-' + std::to_string(pieceLast) + "\r\n";
      ahead.push_back({next, pieceLast});
      next = pieceLast + 1;
    }
    if (!requests.empty()) m_connection->SendAhead(requests);
    if (ahead.empty()) return SubjectsEnd::kListed;
    const Piece piece = ahead.front();
    ahead.pop_front();
    std::size_t lines = 0;
    switch (ReadSubjectPiece(form, piece.first, piece.last, visit, lines)) {
      case PieceEnd::kRead:
        answered = true;
        if (static_cast<std::int64_t>(lines) < span / 4) span = std::min(span * 2, kMaxPieceSpan);
        break;
      case PieceEnd::kRefused:
        m_refusedSubjectForms |= BitOf(form);
        dropAhead();
        next = piece.first;
        form = UsableSubjectForm(After(form));
        answered = false;
        break;
      case PieceEnd::kFailed:
      case PieceEnd::kStopped:
        dropAhead();
        return SubjectsEnd::kListed;
      case PieceEnd::kBroken:
        dropAhead();
        return SubjectsEnd::kBrokenReply;
      case PieceEnd::kCut:
        return SubjectsEnd::kCut;
    }
  }
}
