// The user, home files, private temporary files and the editor on POSIX.
#include "../compose_host.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

const passwd* UserEntry() { return getpwuid(getuid()); }

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Whether an executable |name| is in one of the PATH's folders.
bool OnPath(const char* name) {
  const std::string path = EnvironmentValue("PATH");
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t end = path.find(':', from);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(from, end - from);
    if (folder.empty()) folder = ".";
    if (::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string SystemFullName() {
  const passwd* entry = UserEntry();
  if (entry == nullptr || entry->pw_gecos == nullptr) return "";
  const std::string gecos = entry->pw_gecos;
  return gecos.substr(0, gecos.find(','));
}

std::string SystemMailAddress() {
  const passwd* entry = UserEntry();
  std::string user = entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
  if (user.empty()) user = EnvironmentValue("USER");
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
  return user + "@" + host;
}

std::string HomeFilePath(const char* name) {
  std::string home = EnvironmentValue("HOME");
  if (home.empty()) {
    const passwd* entry = UserEntry();
    if (entry != nullptr && entry->pw_dir != nullptr) home = entry->pw_dir;
  }
  if (home.empty()) return "";
  if (home.back() != '/') home += '/';
  return home + name;
}

bool WritePrivateTempFile(const std::string& contents, const char* suffix, std::string& path) {
  std::string folder = EnvironmentValue("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  std::string name = folder + "/tessavar-XXXXXX" + suffix;
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // mkstemps makes the file with mode 0600, whatever the umask.
  const int fd = ::mkstemps(buffer.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) return false;
  path = buffer.data();
  const bool written = WriteAll(fd, contents);
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool AppendToPrivateFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  return ::close(fd) == 0 && written;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

std::string ChosenEditor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const std::string editor = EnvironmentValue(variable);
    if (!editor.empty()) return editor;
  }
  return OnPath("sensible-editor") ? "sensible-editor" : "vi";
}

// While the editor runs, Ctrl-C and Ctrl-\ at the terminal reach the whole
// foreground process group: they are the editor's, and the reader, which
// holds the draft, ignores them until it ends (as system() does). The
// editor starts with them as they were.
class EditorSignals {
 public:
  EditorSignals() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &m_interrupt);
    ::sigaction(SIGQUIT, &ignore, &m_quit);
  }
  EditorSignals(const EditorSignals&) = delete;
  EditorSignals& operator=(const EditorSignals&) = delete;
  ~EditorSignals() { Restore(); }

  void Restore() {
    ::sigaction(SIGINT, &m_interrupt, nullptr);
    ::sigaction(SIGQUIT, &m_quit, nullptr);
  }

 private:
  struct sigaction m_interrupt = {};
  struct sigaction m_quit = {};
};

bool RunEditor(const std::string& editor, const std::string& file) {
  const bool shellSplits = editor.find_first_of(" \t") != std::string::npos;
  const std::string shellCommand = editor + " \"$1\"";
  EditorSignals signals;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    signals.Restore();
    if (shellSplits) {
      ::execl("/bin/sh", "sh", "-c", shellCommand.c_str(), "sh", file.c_str(),
              static_cast<char*>(nullptr));
    } else {
      ::execlp(editor.c_str(), editor.c_str(), file.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
