// ARTICLE: one whole article into the reply block.
#include "nntp.h"
#include "server_connection.h"

bool CNNTP::Article(int number) {
  m_reply.Clear();
  if (!m_connected) return false;
  SendCommand("ARTICLE " + std::to_string(number) + "\r\n");
  if (!ReadStatusLine(m_status)) return false;
  // A cut article keeps the lines that arrived whole.
  return m_connection->ReadBlockInto(m_reply);
}
