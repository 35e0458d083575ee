// The entry point and the prompt loop.
#include <cstdio>
#include <cstring>
#include <string>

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
// shown as for a script that cannot be opened, and nothing runs.
void RunStartupScript(const char* path, char (&line)[kLineBufferSize]) {
  if (std::strlen(kScriptCommand) + std::strlen(path) >= kLineBufferSize) {
    PrintConsoleLine(std::string(">") + kScriptCommand + path);
    return;
  }
  wsprintfA(line, "script %s", path);
  PrintConsoleLine(std::string(">") + line);
  ExecuteCommand(line);
}

std::string Prompt() { return g_nntp.GetCurrentGroup().GetName() + ">"; }

}  // namespace

int main(int argc, char** argv) {
  const char* pendingScript = argc > 1 ? argv[1] : nullptr;
  g_socketsLayer.Start();
  platform::UseBinaryStandardInput();
  PrintConsoleLine(messages::kBanner);

  char line[kLineBufferSize] = {};
  CLineReader input(stdin);
  std::string typed;
  while (!g_exitFlag) {
    if (pendingScript != nullptr) {
      RunStartupScript(pendingScript, line);
      pendingScript = nullptr;
      if (g_exitFlag) break;
    }
    std::string prompt = Prompt();
    PrintPrompt(prompt);
    LineEnd end = input.ReadLine(typed);
    // Input that has ended is an `exit`, after its last unterminated line.
    if (end != LineEnd::kLineFeed && end != LineEnd::kTooLong) g_exitFlag = true;
    if (typed.empty() && g_exitFlag) break;
    // The rest of an over-long line is thrown away, never run on its own.
    if (end == LineEnd::kTooLong) input.SkipRestOfLine();
    g_log.WriteLine(prompt + typed);
    ExecuteCommand(typed);
  }
  g_log.Close();
  return 0;
}
