// ARTICLE <message-id>: one whole article, found by its Message-ID.
#include <string_view>

#include "fields.h"
#include "nntp.h"
#include "number.h"
#include "server_connection.h"

bool CNNTP::ArticleById(const std::string& messageId, std::int32_t& number) {
  number = 0;
  m_reply.Clear();
  if (!m_connected) return false;
  SendCommand("ARTICLE " + messageId + "\r\n");
  // "220 n <message-id>": n is 0 when the article is not in the current
  // group (or no group is selected).
  if (!ReadStatusLine(m_status)) return false;
  std::string_view rest(m_status);
  SkipSpaces(rest);
  TakeField(rest);
  number = ToNumber(TakeField(rest));
  return m_connection->ReadBlockInto(m_reply);
}
