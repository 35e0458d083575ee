#include "program_options.h"

#include <string>

#include "messages.h"
#include "output.h"

bool AnswerInformationOption(std::string_view argument) {
  if (argument == "--help") {
    for (const char* line : messages::kUsageLines) PrintConsoleLine(line);
    return true;
  }
  if (argument == "--version") {
    // The version is the build's (the project's version in CMake).
    PrintConsoleLine(std::string("tessavar ") + TESSAVAR_VERSION);
    return true;
  }
  return false;
}
