// The login of RFC 4643: AUTHINFO USER, then AUTHINFO PASS when the server
// asks for the password with 381.
#include "nntp.h"
#include "secret.h"

bool CNNTP::Login(const std::string& user, const std::string& password) {
  if (!m_connected) return false;
  SendCommand("AUTHINFO USER " + user + "\r\n");
  ReadStatusLine(m_status);
  if (m_status.compare(0, 3, "381") == 0) {
    std::string request = "AUTHINFO PASS " + password + "\r\n";
    SendCommand(request);
    WipeSecret(request);
    ReadStatusLine(m_status);
  }
  return m_status.compare(0, 3, "281") == 0;
}
