// The entry point.
#include <cstdio>

#include "../platform/interrupt.h"
#include "../platform/platform.h"
#include "../platform/terminal_input.h"
#include "globals.h"
#include "messages.h"
#include "output.h"
#include "pager.h"
#include "program_options.h"
#include "reading_view.h"
#include "reconnect.h"
#include "session.h"

int main(int argc, char** argv) {
  // The options of the reading view and of the pager may come before the
  // script's path; the first other argument is that path, and the rest are
  // ignored.
  ViewChoice view = ViewChoice::kUnset;
  bool noPager = false;
  const char* startupScript = nullptr;
  for (int i = 1; i < argc && startupScript == nullptr; ++i) {
    if (AnswerInformationOption(argv[i])) return 0;
    const ViewChoice option = ViewOption(argv[i]);
    if (NoPagerOption(argv[i])) {
      noPager = true;
    } else if (option == ViewChoice::kUnset) {
      startupScript = argv[i];
    } else {
      view = option;
    }
  }
  DecideReadingView(view);
  SetUpConnectionWaits();
  DecidePager(noPager);
  g_socketsLayer.Start();
  platform::UseBinaryStandardInput();
  platform::WatchInterrupts(platform::IsTerminal(stdin));
  PrintConsoleLine(messages::kBanner);
  RunSession(stdin, startupScript);
  g_log.Close();
  return 0;
}
