// ARTICLE: one whole article into the status text.
#include "nntp.h"
#include "server_connection.h"

bool CNNTP::Article(int number) {
  if (!m_connected) return false;
  if (!RequestArticle("ARTICLE " + std::to_string(number) + "\r\n")) return false;
  // Every line is stored with CR LF, the closing "." line included; a cut
  // article keeps the lines that arrived whole.
  return m_connection->AppendBlockWithCrlf(m_status);
}
