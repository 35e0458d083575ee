// The login of RFC 4643: AUTHINFO USER, then AUTHINFO PASS when the server
// asks for the password with 381.
#include "../platform/secret.h"
#include "nntp.h"
#include "server_connection.h"

namespace {

const char kPassCommand[] = "AUTHINFO PASS ";

}  // namespace

bool CNNTP::Login(const std::string& user, const std::string& password) {
  if (!m_connected) return false;
  SendCommand("AUTHINFO USER " + user + "\r\n");
  ReadStatusLine(m_status);
  // A password is never empty (RFC 4643): without one, the 381 is the
  // outcome.
  if (m_status.compare(0, 3, "381") == 0 && !password.empty()) {
    // Made at its full size at once: no growth leaves a copy behind.
    std::string request;
    request.reserve(sizeof kPassCommand - 1 + password.size() + 2);
    request.append(kPassCommand).append(password).append("\r\n");
    m_connection->SendSecret(request);
    WipeSecret(request);
    ReadStatusLine(m_status);
  }
  if (m_status.compare(0, 3, "281") != 0) return false;
  KeepLogin(user, password);
  // The capabilities change with a login (RFC 4643, 2.2); compression
  // comes after it.
  m_loggedIn = true;
  ReadCapabilities();
  CompressWhereOffered();
  return true;
}
