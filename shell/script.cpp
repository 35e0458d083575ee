#include "script.h"

#include <cstdio>
#include <string>

#include "commands.h"
#include "interpreter.h"
#include "line_reader.h"
#include "output.h"

namespace {

int g_scriptDepth = 0;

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

 private:
  std::FILE* m_file;
};

}  // namespace

void RunScript(const std::string& path) {
  if (g_scriptDepth >= kMaxScriptDepth) return;
  ScriptFile script(path);
  if (script.get() == nullptr) return;

  // The script goes on while its lines end with LF; the last line of a file
  // without one, and the first 511 bytes of an over-long line, still run.
  CLineReader reader(script.get());
  std::string line;
  LineEnd end;
  do {
    end = reader.ReadLine(line);
    if (line.empty()) continue;
    PrintLine(line);
    ExecuteCommand(line);
  } while (end == LineEnd::kLineFeed);
}
