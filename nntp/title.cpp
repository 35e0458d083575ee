// STAT and HEAD: the subject of one article.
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
  if (!ReadArticleStatus()) return false;
  // The continuation lines of the subject taken (a space or tab first) are
  // kept beside it, for the reading view to unfold; the subject text itself
  // stays its first line.
  bool inSubject = false;
  const bool complete = m_connection->ReadBlock([this, &inSubject](std::string_view line) {
    if (line.compare(0, kSubjectLength, kSubject) == 0) {
      line.remove_prefix(kSubjectLength);
      m_status.assign(line.data(), line.size());
      m_subjectFolds.clear();
      inSubject = true;
    } else if (inSubject && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      m_subjectFolds.append(m_crlf).append(line);
    } else {
      inSubject = false;
    }
  });
  if (!complete) {
    m_status.clear();
    m_subjectFolds.clear();
  }
  return complete;
}
