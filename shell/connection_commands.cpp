// logon and quit.
#include "commands.h"
#include "failure_hints.h"
#include "globals.h"
#include "login.h"
#include "logon_address.h"
#include "messages.h"
#include "output.h"

namespace {

// Our line for a TLS connection that could not be made, by its reason.
const char* TlsRefusalText(CNNTP::TlsRefusal refusal) {
  switch (refusal) {
    case CNNTP::TlsRefusal::kNone:
      return nullptr;
    case CNNTP::TlsRefusal::kUnknownIssuer:
      return messages::kTlsUnknownIssuer;
    case CNNTP::TlsRefusal::kExpired:
      return messages::kTlsExpired;
    case CNNTP::TlsRefusal::kWrongName:
      return messages::kTlsWrongName;
    case CNNTP::TlsRefusal::kUntrusted:
      return messages::kTlsUntrusted;
    case CNNTP::TlsRefusal::kHandshake:
      break;
  }
  return messages::kTlsHandshake;
}

}  // namespace

void RunLogon(const std::string& argument) {
  const LogonAddress address = ParseLogonAddress(argument);
  if (address.userInfo) {
    PrintLine(messages::kUserInfoRefused);
    return;
  }
  const bool connected = address.tls ? g_nntp.LogonTls(address.host, address.port)
                                     : g_nntp.Logon(address.host, address.port);
  PrintLine(g_nntp.GetStatus());
  if (connected) {
    LogInFromNetrc(address.host);
  } else if (const char* reason = TlsRefusalText(g_nntp.GetTlsRefusal())) {
    PrintLine(std::string(reason) + " (" + g_nntp.GetTlsDetail() + ")");
  } else {
    PrintConnectFailureHint();
  }
}

void RunQuit(const std::string&) {
  g_nntp.Quit();
  PrintLine(g_nntp.GetStatus());
}
