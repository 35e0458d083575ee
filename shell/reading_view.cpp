/*
 * Settles the view's switch by letting kUnset pass the decision on from the command line to the
 * environment and then to the output device. The result stays in one flag, which reads as off
 * until DecideReadingView has run.
 */
#include "reading_view.h"

#include <cstdlib>
#include <cstring>

#include "../platform/console.h"

namespace {

bool g_readingView = false;

ViewChoice VariableChoice() {
  const char* value = std::getenv("TESSAVAR_VIEW");
  if (value == nullptr) return ViewChoice::kUnset;
  // The match is exact, so a value such as ON counts as unset.
  if (std::strcmp(value, "on") == 0 || std::strcmp(value, "1") == 0) return ViewChoice::kOn;
  if (std::strcmp(value, "off") == 0 || std::strcmp(value, "0") == 0) return ViewChoice::kOff;
  return ViewChoice::kUnset;
}

}  // namespace

ViewChoice ViewOption(std::string_view argument) {
  if (argument == "--view") return ViewChoice::kOn;
  if (argument == "--no-view") return ViewChoice::kOff;
  return ViewChoice::kUnset;
}

void DecideReadingView(ViewChoice commandLine) {
  ViewChoice choice = commandLine != ViewChoice::kUnset ? commandLine : VariableChoice();
  g_readingView = choice == ViewChoice::kUnset ? platform::StandardOutputIsConsole()
                                               : choice == ViewChoice::kOn;
}

bool ReadingViewOn() { return g_readingView; }
