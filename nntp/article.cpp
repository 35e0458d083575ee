// ARTICLE: one whole article into the status text.
#include "nntp.h"
#include "server_connection.h"
#include "status_text.h"

bool CNNTP::Article(int number) {
  if (!m_connected) return false;
  if (!RequestArticle("ARTICLE " + std::to_string(number) + "\r\n")) return false;
  // Every line is stored with CR LF, the closing "." line included; a cut
  // article keeps the lines that arrived whole.
  return m_connection->ReadBlock(
      [this](std::string_view line) { AppendLineWithCrlf(m_status, line); });
}
