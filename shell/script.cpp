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

// One running `script` command: its open file, and the scripts that run it.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& path)
      : m_file(platform::OpenNamedFile(path, "rb")), m_enclosing(s_innermost) {
    s_innermost = this;
  }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  ~ScriptFile() {
    if (m_file != nullptr) std::fclose(m_file);
    s_innermost = m_enclosing;
  }
  std::FILE* get() const { return m_file; }

  // How many scripts are running, counting each nesting level once.
  static int Depth() {
    int depth = 0;
    for (const ScriptFile* s = s_innermost; s != nullptr; s = s->m_enclosing) ++depth;
    return depth;
  }

  // Whether an enclosing script is running this same file, by whatever name.
  bool RunByAnEnclosingScript() const {
    for (const ScriptFile* s = m_enclosing; s != nullptr; s = s->m_enclosing) {
      if (platform::SameOpenFile(m_file, s->m_file)) return true;
    }
    return false;
  }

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
  static ScriptFile* s_innermost;

  std::FILE* m_file;
  ScriptFile* m_enclosing;  // the script whose line runs this one, or nullptr
  long m_length = -1;
};

ScriptFile* ScriptFile::s_innermost = nullptr;

}  // namespace

void RunScript(const std::string& path) {
  if (ScriptFile::Depth() >= kMaxScriptDepth) return;
  ScriptFile script(path);
  if (script.get() == nullptr) return;
  // Two files are no script, and are treated like files that cannot be
  // opened. The transcript log: each line run from it would be echoed to its
  // end, so that it never ends. A file that an enclosing script is running:
  // running it again would repeat that script inside itself, for ever or
  // doubling at every level; this way it runs its own lines once.
  if (g_log.IsOpen() && platform::SameOpenFile(script.get(), g_log.Stream())) return;
  if (script.RunByAnEnclosingScript()) return;
  script.NoteLength();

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
  } while (end == LineEnd::kLineFeed && !script.AtLengthWhenOpened());
}
