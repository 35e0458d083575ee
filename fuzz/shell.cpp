// Fuzz target: arbitrary command lines and script files for the interpreter,
// with no server or with a server that answers from the input.
//
// Input: one flag byte, then up to four parts separated by a line "%%":
//   commands     the typed lines of a session, read by the prompt loop
//                until they end or an `exit` has run;
//   server       the bytes every connection receives, whatever is asked;
//   script A     the contents of the file that a path ending in "A" names;
//   script B     the same for a path ending in "B".
// Flag bits: 1 logs on to the server before the first command; 1 or 2 lets
// the `logon` command reach the server (otherwise it is refused); the upper six
// bits pick the Esc poll at which the key is held down (0: the 64th), which
// is how a user stops a listing of millions of articles.
//
// The target runs in a sandbox: every file the program opens is one of three
// files in a private folder (A, B, and one for all other paths), host names
// are never resolved, and every connect goes to the loopback server.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/escape_key.h"
#include "shell/globals.h"
#include "shell/newsrc_store.h"
#include "shell/session.h"
#include "tests/support/scripted_server.h"

namespace {

bool g_sandboxed = false;
std::string g_folder;
unsigned short g_serverPort = 0;
bool g_serverReachable = false;
int g_polls = 0;
int g_opens = 0;
int g_escapeAtPoll = 64;

bool FuzzedEscape() { return ++g_polls >= g_escapeAtPoll; }

std::string SandboxPath(const char* path) {
  std::string p(path);
  char last = p.empty() ? '\0' : p.back();
  if (last == 'A' || last == 'B') return g_folder + "/" + last;
  return g_folder + "/other";
}

}  // namespace

extern "C" {

std::FILE* __real_fopen(const char* path, const char* mode);
int __real_connect(int fd, const sockaddr* addr, socklen_t len);
int __real_getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                       addrinfo** result);

std::FILE* __wrap_fopen(const char* path, const char* mode) {
  if (!g_sandboxed) return __real_fopen(path, mode);
#ifdef TESSAVAR_FUZZ_OPEN_LIMIT
  // While fuzzing, the files stop opening after a while, as on a system out
  // of handles. Scripts that run each other on every line (A runs B on each
  // of its lines, B the third file on each of its own) would otherwise cost
  // the product of their line counts; this keeps an input to a few hundred
  // script runs. The replays run without the limit.
  if (++g_opens > TESSAVAR_FUZZ_OPEN_LIMIT) {
    errno = EMFILE;
    return nullptr;
  }
#endif
  return __real_fopen(SandboxPath(path).c_str(), mode);
}

int __wrap_connect(int fd, const sockaddr* addr, socklen_t len) {
  if (!g_sandboxed) return __real_connect(fd, addr, len);
  // The scripted server listens on IPv4 loopback only.
  if (!g_serverReachable || addr->sa_family != AF_INET) {
    errno = ECONNREFUSED;
    return -1;
  }
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_port = htons(g_serverPort);
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return __real_connect(fd, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
}

// No name is looked up; an address literal is still read (AI_NUMERICHOST
// asks nothing of any resolver).
int __wrap_getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                       addrinfo** result) {
  if (g_sandboxed && (hints == nullptr || (hints->ai_flags & AI_NUMERICHOST) == 0)) {
    return EAI_NONAME;
  }
  return __real_getaddrinfo(node, service, hints, result);
}

}  // extern "C"

namespace {

std::vector<std::string> SplitParts(const std::string& text) {
  static const std::string kSeparator = "\n%%\n";
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 3) {
    std::size_t at = text.find(kSeparator, start);
    if (at == std::string::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + kSeparator.size();
  }
  parts.push_back(text.substr(start));
  parts.resize(4);
  return parts;
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::FILE* f = __real_fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

// The typed lines through the program's own prompt loop.
void RunTypedLines(const std::string& commands) {
  std::FILE* input = fmemopen(const_cast<char*>(commands.data()), commands.size(), "rb");
  if (input == nullptr) {
    if (commands.empty()) return;
    std::abort();
  }
  RunSession(input, nullptr);
  std::fclose(input);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tessavar-fuzz-shell-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) std::abort();
  g_folder = pattern;
  // The newsrc file is in the folder too; it is written with the system's
  // own calls, not through fopen.
  setenv("NEWSRC", (g_folder + "/newsrc").c_str(), 1);
  // The console is the null device: the program's own writes, which cost
  // next to nothing there.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
  close(null);
  SetEscapeKeyPoll(FuzzedEscape);
  std::atexit([] {
    for (const char* name : {"/A", "/B", "/other", "/newsrc", "/newsrc.lock"}) {
      std::remove((g_folder + name).c_str());
    }
    rmdir(g_folder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScriptedServer server;
  if (g_folder.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::vector<std::string> parts =
      SplitParts(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  WriteFile(g_folder + "/A", parts[2]);
  WriteFile(g_folder + "/B", parts[3]);
  std::remove((g_folder + "/other").c_str());
  std::remove((g_folder + "/newsrc").c_str());
  g_polls = 0;
  g_opens = 0;
  g_escapeAtPoll = (flags >> 2) != 0 ? (flags >> 2) : 64;
  g_serverPort = server.Port();
  g_serverReachable = (flags & 3) != 0;

  // The server part is the greeting of every connection, whatever is asked.
  server.Play(Script{{parts[1]}});
  g_sandboxed = true;
  if (flags & 1) g_nntp.Logon("127.0.0.1", server.Port());
  RunTypedLines(parts[0]);
  // As at the end of the program: the log closed, the client quit. A fresh
  // session for the next input, so that no input depends on the ones before.
  StartFreshSession();
  CloseNewsrc();
  g_sandboxed = false;
  server.Stop();
  return 0;
}
