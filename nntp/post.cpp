// POST (RFC 3977, 6.3.1): the request, then the article once the server has
// asked for it with 340.
#include "nntp.h"
#include "reply_block.h"

bool CNNTP::Post(const std::string& article) {
  if (!m_connected) return false;
  SendCommand("POST\r\n");
  ReadStatusLine(m_status);
  if (m_status.compare(0, 3, "340") != 0) return false;
  SendCommand(FramedBlock(article));
  ReadStatusLine(m_status);
  return m_status.compare(0, 3, "240") == 0;
}
