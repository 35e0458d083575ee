#include "script.h"

#include <cstdio>
#include <string>

#include "../platform/platform.h"
#include "commands.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "interpreter.h"
#include "output.h"
#include "pager.h"

namespace {

// Holds the rest of |reader|'s input when it reads |read|, a regular file
// that is |emptied|. Only a file on a disk has an end to read up to; a
// terminal or a pipe that the log's name reaches (/dev/tty, /dev/stdin) is
// left alone.
void HoldIfSameFile(std::FILE* emptied, std::FILE* read, CInputLines& reader) {
  if (read != nullptr && platform::SameOpenFile(emptied, read) && platform::IsRegularFile(read))
    reader.HoldRest();
}

// How long the file is now; -1 for streams without a length (pipes,
// terminals). The stream stays at its start.
long LengthOf(std::FILE* file) {
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) length = -1;
  return length;
}

// One running `script` command: its open file, its lines, and the scripts
// that run it.
//
// The script is the file as it was when it was opened: bytes added later
// are not run, so that a file that grows while it runs (another program
// appending to it, or the log) cannot feed it for ever, and a file emptied
// by a `log` command naming it keeps its lines (HoldReadersOf). Streams
// without a length are read to their end.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& path)
      : m_file(OpenFileNamedBy(path, "rb")),
        m_reader(m_file, m_file != nullptr ? LengthOf(m_file) : -1),
        m_enclosing(s_innermost) {
    s_innermost = this;
  }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  ~ScriptFile() {
    if (m_file != nullptr) std::fclose(m_file);
    s_innermost = m_enclosing;
  }
  std::FILE* get() const { return m_file; }
  CInputLines& Lines() { return m_reader; }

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

  // Every running script that reads |file| takes the rest of its lines into
  // memory.
  static void HoldEveryReaderOf(std::FILE* file) {
    for (ScriptFile* s = s_innermost; s != nullptr; s = s->m_enclosing) {
      HoldIfSameFile(file, s->m_file, s->m_reader);
    }
  }

  static bool AnyRunning() { return s_innermost != nullptr; }

 private:
  static ScriptFile* s_innermost;

  std::FILE* m_file;
  CInputLines m_reader;
  ScriptFile* m_enclosing;  // the script whose line runs this one, or nullptr
};

ScriptFile* ScriptFile::s_innermost = nullptr;

// The session's input while the session runs, when it is a regular file.
std::FILE* g_sessionFile = nullptr;
CInputLines* g_sessionReader = nullptr;

}  // namespace

CSessionInput::CSessionInput(std::FILE* file, CInputLines& reader) {
  g_sessionFile = file;
  g_sessionReader = &reader;
}

CSessionInput::~CSessionInput() {
  g_sessionFile = nullptr;
  g_sessionReader = nullptr;
}

void HoldReadersOf(const std::string& path) {
  if (!ScriptFile::AnyRunning() && g_sessionFile == nullptr) return;
  std::FILE* file = OpenFileNamedBy(path, "rb");
  if (file == nullptr) return;
  ScriptFile::HoldEveryReaderOf(file);
  if (g_sessionReader != nullptr) HoldIfSameFile(file, g_sessionFile, *g_sessionReader);
  std::fclose(file);
}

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

  // The script's lines are its own bytes, whatever line runs it.
  CTypedNames names(nullptr);
  // Its output goes out unpaged, as from a file.
  CPagerSuspended unpaged;
  // The script goes on while its lines end with LF; the last line of a file
  // without one, and the first 511 bytes of an over-long line, still run.
  std::string line;
  LineEnd end;
  do {
    end = script.Lines().ReadLine(line);
    if (line.empty()) continue;
    PrintLine(ShownCommandLine(line));
    ExecuteCommand(line);
  } while (end == LineEnd::kLineFeed);
}
