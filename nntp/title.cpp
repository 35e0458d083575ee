// STAT and HEAD: the subject of one article.
#include "../platform/ascii.h"
#include "nntp.h"
#include "server_connection.h"

namespace {

const char kSubject[] = "Subject:";
constexpr std::size_t kSubjectLength = sizeof kSubject - 1;

}  // namespace

bool CNNTP::Title(int number) {
  if (!m_connected) return false;
  if (!RequestArticle("STAT " + std::to_string(number) + "\r\n")) return false;
  SendCommand("HEAD\r\n");
  return ReadSubject();
}

bool CNNTP::ReadSubject() {
  // A refused HEAD has no block after its status line; reading one would
  // swallow the replies to the next requests. A header cut off by the server
  // gives no subject at all.
  m_subjectFolds.clear();
  m_reply.Clear();
  if (!ReadArticleStatus()) return false;
  if (!m_connection->ReadBlockInto(m_reply)) return false;
  // The continuation lines of the subject taken (a space or tab first) are
  // kept beside it, for the reading view to unfold; the subject text itself
  // stays its first line.
  bool inSubject = false;
  // With the reading view's extensions the field is found as HDR and OVER
  // find it, so that the view shows the same whatever request gave it: its
  // name in any case (RFC 5322, 1.2.2), and the first one only.
  const bool asHdr = m_useExtensions;
  bool taken = false;
  const auto isSubject = [asHdr, &taken](std::string_view line) {
    if (asHdr) {
      return !taken && line.size() >= kSubjectLength &&
             platform::EqualsIgnoringAsciiCase(line.substr(0, kSubjectLength), kSubject);
    }
    return line.compare(0, kSubjectLength, kSubject) == 0;
  };
  for (std::size_t at = 0, next; at < m_reply.ContentEnd(); at = next) {
    std::string_view line = m_reply.LineAt(at, next);
    if (isSubject(line)) {
      taken = true;
      line.remove_prefix(kSubjectLength);
      m_status.assign(line.data(), line.size());
      m_subjectFolds.clear();
      inSubject = true;
    } else if (inSubject && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      m_subjectFolds.append(m_crlf).append(line);
    } else {
      inSubject = false;
    }
  }
  return true;
}
