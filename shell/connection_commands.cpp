// logon and quit.
#include "commands.h"
#include "globals.h"
#include "login.h"
#include "logon_address.h"
#include "output.h"

void RunLogon(const std::string& argument) {
  const LogonAddress address = ParseLogonAddress(argument);
  const bool connected = g_nntp.Logon(address.host, address.port);
  PrintLine(g_nntp.GetStatus());
  if (connected) LogInFromNetrc(address.host);
}

void RunQuit(const std::string&) {
  g_nntp.Quit();
  PrintLine(g_nntp.GetStatus());
}
