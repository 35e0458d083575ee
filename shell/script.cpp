#include "script.h"

#include <cstdio>
#include <string>

#include "../platform/platform.h"
#include "commands.h"
#include "globals.h"
#include "interpreter.h"
#include "line_reader.h"
#include "output.h"

namespace {

int g_scriptDepth = 0;
long g_nestedLines = 0;  // lines run by nested scripts since the outermost one started

class ScriptFile {
 public:
  explicit ScriptFile(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {
    ++g_scriptDepth;
  }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  ~ScriptFile() {
    if (m_file != nullptr) std::fclose(m_file);
    --g_scriptDepth;
  }
  std::FILE* get() const { return m_file; }

  // The script is the file as it was when it was opened: bytes added later
  // are not run, so that a file that grows while it runs (a `log` command in
  // the script naming the script itself, another program appending to it)
  // cannot feed it for ever. Streams without a length (pipes, terminals) are
  // read to their end.
  void NoteLength() {
    if (std::fseek(m_file, 0, SEEK_END) == 0) m_length = std::ftell(m_file);
    if (std::fseek(m_file, 0, SEEK_SET) != 0) m_length = -1;
  }
  bool AtLengthWhenOpened() const { return m_length >= 0 && std::ftell(m_file) >= m_length; }

 private:
  std::FILE* m_file;
  long m_length = -1;
};

}  // namespace

void RunScript(const std::string& path) {
  if (g_scriptDepth >= kMaxScriptDepth) return;
  if (g_scriptDepth == 0) g_nestedLines = 0;
  if (g_nestedLines >= kMaxNestedScriptLines) return;
  ScriptFile script(path);
  if (script.get() == nullptr) return;
  // The transcript log is no script: each line run from it would be echoed
  // to its end, so that it never ends. It is treated like a file that
  // cannot be opened.
  if (g_log.IsOpen() && platform::SameOpenFile(script.get(), g_log.Stream())) return;
  const bool nested = g_scriptDepth > 1;
  script.NoteLength();

  // The script goes on while its lines end with LF; the last line of a file
  // without one, and the first 511 bytes of an over-long line, still run.
  CLineReader reader(script.get());
  std::string line;
  LineEnd end;
  do {
    end = reader.ReadLine(line);
    if (line.empty()) continue;
    if (nested && g_nestedLines++ >= kMaxNestedScriptLines) break;
    PrintLine(line);
    ExecuteCommand(line);
  } while (end == LineEnd::kLineFeed && !script.AtLengthWhenOpened());
}
