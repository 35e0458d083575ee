// logon and quit.
#include "commands.h"
#include "globals.h"
#include "login.h"
#include "logon_address.h"
#include "output.h"

void RunLogon(const std::string& argument) {
  LogonAddress address = ParseLogonAddress(argument);
  // Until the client speaks TLS, an nntps:// address is no address it can
  // reach: never plain text in its place.
  if (address.tls) address = LogonAddress{argument};
  const bool connected = g_nntp.Logon(address.host, address.port);
  PrintLine(g_nntp.GetStatus());
  if (connected) LogInFromNetrc(address.host);
}

void RunQuit(const std::string&) {
  g_nntp.Quit();
  PrintLine(g_nntp.GetStatus());
}
