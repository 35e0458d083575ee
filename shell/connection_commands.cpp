// logon and quit.
#include "commands.h"
#include "globals.h"
#include "output.h"

namespace {

constexpr unsigned short kNntpPort = 119;

}  // namespace

void RunLogon(const std::string& host) {
  g_nntp.Logon(host, kNntpPort);
  PrintLine(g_nntp.GetStatus());
}

void RunQuit(const std::string&) {
  g_nntp.Quit();
  PrintLine(g_nntp.GetStatus());
}
