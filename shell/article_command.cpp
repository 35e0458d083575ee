// article.
#include "../nntp/number.h"
#include "commands.h"
#include "globals.h"
#include "login.h"
#include "output.h"

void RunArticle(const std::string& number) {
  bool rejected;
  WithLogin([&number] { return g_nntp.Article(ToNumber(number)); }, rejected);
  if (rejected) return;
  // The console gets the stored CR LF line ends as they are; the log gets
  // the text without any CR, so that each line end is stored once as CR LF.
  PrintConsoleLine(g_nntp.GetStatus());
  g_log.WriteLineWithoutCR(g_nntp.GetStatus());
}
