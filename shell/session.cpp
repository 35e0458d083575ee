#include "session.h"

#include <cstring>
#include <new>
#include <string>

#include "../platform/console.h"
#include "../platform/platform.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "interpreter.h"
#include "messages.h"
#include "output.h"
#include "pager.h"
#include "script.h"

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
  char line[kLineBufferSize];
  if (!platform::CommandLineToShiftJis(name) || !FormatStartupCommand(line, sizeof line, name)) {
    PrintConsoleLine(std::string(">") + kScriptCommand + name);
    return;
  }
  PrintConsoleLine(std::string(">") + line);
  // The script is opened by the argument's own characters.
  const std::string typed = kScriptCommand + platform::CommandLineAsTyped(path);
  CTypedNames names(name != path ? &typed : nullptr);
  ExecuteCommand(line);
}

std::string Prompt() { return g_nntp.GetCurrentGroup().GetName() + ">"; }

CInputLines* g_consoleInput = nullptr;

// Makes a session's reader of standard input known while it runs.
class ConsoleInputScope {
 public:
  ConsoleInputScope(std::FILE* input, CInputLines& reader) : m_saved(g_consoleInput) {
    if (input == stdin) g_consoleInput = &reader;
  }
  ~ConsoleInputScope() { g_consoleInput = m_saved; }
  ConsoleInputScope(const ConsoleInputScope&) = delete;
  ConsoleInputScope& operator=(const ConsoleInputScope&) = delete;

 private:
  CInputLines* m_saved;
};

}  // namespace

CInputLines* ConsoleInput() { return g_consoleInput; }

bool FormatStartupCommand(char* line, std::size_t size, const std::string& path) {
  // wsprintfA takes no size: the bound is checked here, next to the write.
  if (std::strlen(kScriptCommand) + path.size() >= size) return false;
  wsprintfA(line, "script %s", path.c_str());
  return true;
}

namespace {

// The start-up script and the prompt loop.
void RunPrompts(std::FILE* input, const char* startupScript) {
  // Keys typed during a listing reach the prompts that follow it.
  CInputLines reader(input, platform::TakeTypedAhead);
  // A `log` that names the file of the input, the start-up script's
  // included, reads the rest of the input first.
  CSessionInput held(input, reader);
  ConsoleInputScope scope(input, reader);
  if (startupScript != nullptr) {
    RunStartupScript(startupScript);
    if (g_exitFlag) return;
  }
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
    // page 932; one that code page 932 cannot write is not run. A character
    // cut by the bound is left out first.
    if (end == LineEnd::kTooLong && input == stdin) platform::DropCutCharacter(typed);
    const std::string asTyped = typed;
    const bool writable = input != stdin || platform::TypedLineToShiftJis(typed);
    LogLine(prompt + ShownCommandLine(typed));
    if (!writable) {
      PrintLine(messages::kInvalidCommand);
      continue;
    }
    // The file it names is the one typed.
    CTypedNames names(asTyped != typed ? &asTyped : nullptr);
    // Typed at the terminal, its output is paged there.
    CPagedCommand paged(input == stdin);
    ExecuteCommand(typed);
  }
}

// Says that memory ran out, if it can, and ends the program as `exit` does.
void EndOutOfMemory() {
  g_exitFlag = true;
  try {
    PrintLine(messages::kOutOfMemory);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void RunSession(std::FILE* input, const char* startupScript) {
  // A command that runs out of memory ends the program: what it printed and
  // logged so far stays (each line of the log is flushed as it is written),
  // and no half-read reply is left for a next command to take for its own.
  // The connection is quit and the log closed as at every end.
  try {
    RunPrompts(input, startupScript);
  } catch (const std::bad_alloc&) {
    EndOutOfMemory();
  }
}

void StartFreshSession() {
  g_log.Close();
  g_nntp.Reset();
  g_exitFlag = false;
}
