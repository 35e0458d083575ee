#include "session.h"

#include <cstring>
#include <string>

#include "../platform/console.h"
#include "../platform/platform.h"
#include "globals.h"
#include "interpreter.h"
#include "line_reader.h"
#include "messages.h"
#include "output.h"

namespace {

constexpr std::size_t kLineBufferSize = kMaxLineBytes + 1;
const char kScriptCommand[] = "script ";

// Runs the script named on the command line through the interpreter, as the
// line "script PATH". A path too long for the line buffer is refused, not
// shortened (a shortened path names another file): the start-up line is
// shown as for a script that cannot be opened, and nothing runs. The path is
// in the system's character set; one that code page 932 cannot write is
// refused the same way.
void RunStartupScript(const char* path) {
  std::string name = path;
  const bool writable = platform::CommandLineToShiftJis(name);
  if (!writable || std::strlen(kScriptCommand) + name.size() >= kLineBufferSize) {
    PrintConsoleLine(std::string(">") + kScriptCommand + name);
    return;
  }
  char line[kLineBufferSize];
  wsprintfA(line, "script %s", name.c_str());
  PrintConsoleLine(std::string(">") + line);
  ExecuteCommand(line);
}

std::string Prompt() { return g_nntp.GetCurrentGroup().GetName() + ">"; }

}  // namespace

void RunSession(std::FILE* input, const char* startupScript) {
  if (startupScript != nullptr) {
    RunStartupScript(startupScript);
    if (g_exitFlag) return;
  }
  // Keys typed during a listing reach the prompts that follow it.
  CLineReader reader(input, platform::TakeTypedAhead);
  std::string typed;
  while (!g_exitFlag) {
    std::string prompt = Prompt();
    PrintPrompt(prompt);
    LineEnd end = reader.ReadLine(typed);
    // Input that has ended is an `exit`, after its last unterminated line.
    if (end != LineEnd::kLineFeed && end != LineEnd::kTooLong) g_exitFlag = true;
    if (typed.empty() && g_exitFlag) break;
    // The rest of an over-long line is thrown away, never run on its own.
    if (end == LineEnd::kTooLong) reader.SkipRestOfLine();
    // A line typed in another character set reaches the interpreter as code
    // page 932; one that code page 932 cannot write is not run.
    const bool writable = input != stdin || platform::TypedLineToShiftJis(typed);
    LogLine(prompt + typed);
    if (!writable) {
      PrintLine(messages::kInvalidCommand);
      continue;
    }
    ExecuteCommand(typed);
  }
}

void StartFreshSession() {
  g_log.Close();
  g_nntp.Reset();
  g_exitFlag = false;
}
