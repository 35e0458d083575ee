// logon and quit.
#include "commands.h"
#include "globals.h"
#include "login.h"
#include "logon_address.h"
#include "messages.h"
#include "newsrc_store.h"
#include "output.h"
#include "server_extensions.h"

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
      // Leaves the switch for the general handshake text, which also answers a value outside the
      // enumerators.
      break;
  }
  return messages::kTlsHandshake;
}

}  // namespace

void RunLogon(const std::string& argument) {
  const LogonAddress address = ParseLogonAddress(LogonArgumentOrDefault(argument));
  if (address.userInfo) {
    PrintLine(messages::kUserInfoRefused);
    return;
  }
  ChooseServerExtensions();
  const bool connected = address.tls ? g_nntp.LogonTls(address.host, address.port)
                                     : g_nntp.Logon(address.host, address.port);
  PrintLine(g_nntp.GetStatus());
  if (connected) {
    LogInFromNetrc(address.host);
    OpenNewsrc(address.host);
    g_nntp.CompressWhereOffered();
  } else if (const char* reason = TlsRefusalText(g_nntp.GetTlsRefusal())) {
    PrintLine(std::string(reason) + " (" + g_nntp.GetTlsDetail() + ")");
  }
}

void RunQuit(const std::string&) {
  // The marks of this server are written, and no longer made.
  SaveNewsrc();
  CloseNewsrc();
  g_nntp.Quit();
  PrintLine(g_nntp.GetStatus());
}
