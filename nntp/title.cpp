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
  if (!ReadArticleStatus()) return false;
  const bool complete = m_connection->ReadBlock([this](std::string_view line) {
    if (line.compare(0, kSubjectLength, kSubject) == 0) {
      line.remove_prefix(kSubjectLength);
      m_status.assign(line.data(), line.size());
    }
  });
  if (!complete) m_status.clear();
  return complete;
}
