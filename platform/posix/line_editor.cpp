// The line editor on POSIX: libedit in its emacs mode. libedit decodes and
// measures characters through the C library's locale, while the rest of the
// program keeps the C locale: the locale that the environment names is made
// this thread's own (uselocale) only while the editor works.
//
// The keys come through our own reader of the terminal: it waits with
// pselect, with SIGINT, SIGTERM and SIGHUP blocked but for the wait, so that
// a Ctrl-C or a request to end that comes at any moment ends the wait and is
// seen (interrupt.h).
#include "../line_editor.h"

#include <fcntl.h>
#include <histedit.h>
#include <locale.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "../console_charset.h"
#include "../history_lines.h"
#include "../interrupt.h"

namespace platform {

namespace {

constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;

// The locale of the environment as this thread's while it lives.
class LocaleScope {
 public:
  explicit LocaleScope(locale_t locale) : m_saved(uselocale(locale)) {}
  ~LocaleScope() { uselocale(m_saved); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t m_saved;
};

// SIGINT, SIGTERM and SIGHUP held back while it lives; |open| is the mask
// that lets them through.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &open);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &open, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  sigset_t open;
};

// The history file, open for the whole session so that the file read is
// the file written. Refused unless it is a regular file of the user's own
// (O_NOFOLLOW: never through a link); made mode 0600 when it is not.
class HistoryFile {
 public:
  explicit HistoryFile(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kUserOnly);
    struct stat status;
    const bool own = m_fd >= 0 && ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode) &&
                     status.st_uid == ::geteuid();
    if (own && (status.st_mode & 0777) == kUserOnly) return;
    if (own && ::fchmod(m_fd, kUserOnly) == 0) return;
    Close();
  }
  ~HistoryFile() { Close(); }
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }

  std::string ReadAll() {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(m_fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

  void Replace(const std::string& text) {
    if (::lseek(m_fd, 0, SEEK_SET) != 0 || ::ftruncate(m_fd, 0) != 0) return;
    std::string_view left = text;
    while (!left.empty()) {
      const ssize_t n = ::write(m_fd, left.data(), left.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      left.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

  int m_fd = -1;
};

class LibeditEditor final : public LineEditor {
 public:
  LibeditEditor(locale_t locale, Completer complete, const std::string& historyPath)
      : m_locale(locale), m_complete(complete), m_file(historyPath) {
    LocaleScope scope(m_locale);
    m_history = history_init();
    HistEvent event;
    history(m_history, &event, H_SETSIZE, static_cast<int>(kHistoryLines));
    history(m_history, &event, H_SETUNIQUE, 1);
    if (m_file.IsOpen()) Load(m_file.ReadAll());

    m_editLine = el_init("tessavar", stdin, stdout, stderr);
    el_set(m_editLine, EL_CLIENTDATA, this);
    el_set(m_editLine, EL_EDITOR, "emacs");
    el_set(m_editLine, EL_PROMPT, &LibeditEditor::PromptOf);
    el_set(m_editLine, EL_HIST, history, m_history);
    el_set(m_editLine, EL_GETCFN, &LibeditEditor::ReadKey);
    // The wide form keeps the names given, where the narrow one leaks
    // copies of them.
    el_wset(m_editLine, EL_ADDFN, L"tessavar-complete", L"Complete the word",
            &LibeditEditor::Complete);
    el_set(m_editLine, EL_BIND, "^I", "tessavar-complete", nullptr);
    // The user's own bindings (~/.editrc), as every libedit program reads.
    el_source(m_editLine, nullptr);
  }

  ~LibeditEditor() override {
    LocaleScope scope(m_locale);
    if (m_file.IsOpen()) m_file.Replace(Saved());
    el_end(m_editLine);
    history_end(m_history);
    freelocale(m_locale);
  }

  LibeditEditor(const LibeditEditor&) = delete;
  LibeditEditor& operator=(const LibeditEditor&) = delete;

  bool KeepsHistory() const { return m_file.IsOpen(); }

  Read ReadLine(const std::string& prompt, std::string_view typedAhead,
                std::string& line) override {
    LocaleScope scope(m_locale);
    line.clear();
    m_prompt = prompt;
    m_pending += typedAhead;
    PushTypedLine();
    m_interrupted = false;
    int count = 0;
    const char* typed = el_gets(m_editLine, &count);
    if (typed == nullptr || count <= 0) return m_interrupted ? Read::kInterrupted : Read::kEnded;
    line.assign(typed, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    line.resize(std::char_traits<char>::length(line.c_str()));  // cut at a NUL, as a C string
    return Read::kLine;
  }

  void Remember(const std::string& line) override {
    if (line.empty()) return;
    LocaleScope scope(m_locale);
    HistEvent event;
    history(m_history, &event, H_ENTER, line.c_str());
  }

 private:
  static LibeditEditor& Of(EditLine* editLine) {
    void* self = nullptr;
    el_get(editLine, EL_CLIENTDATA, &self);
    return *static_cast<LibeditEditor*>(self);
  }

  static char* PromptOf(EditLine* editLine) { return &Of(editLine).m_prompt[0]; }

  // The first line of the keys typed ahead, with its end, goes in as typed;
  // the rest waits for the next line read.
  void PushTypedLine() {
    if (m_pending.empty()) return;
    const std::size_t lf = m_pending.find('\n');
    const std::size_t size = lf == std::string::npos ? m_pending.size() : lf + 1;
    el_push(m_editLine, m_pending.substr(0, size).c_str());
    m_pending.erase(0, size);
  }

  // One byte from the terminal: 1, 0 at its end or when the program is to
  // end, -1 on Ctrl-C or an error.
  int ReadByte(char& byte) {
    SignalsHeld held;
    const int fd = ::fileno(stdin);
    for (;;) {
      if (InterruptRequested()) {
        m_interrupted = true;
        return -1;
      }
      if (EndRequested()) return 0;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(fd, &readable);
      const int ready = ::pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &held.open);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return -1;
      const ssize_t n = ::read(fd, &byte, 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return n > 0 ? 1 : (n == 0 ? 0 : -1);
    }
  }

  // A key: the character that the bytes typed make in the locale's
  // character set. Bytes that make none are dropped.
  static int ReadKey(EditLine* editLine, wchar_t* key) {
    LibeditEditor& self = Of(editLine);
    std::mbstate_t state{};
    for (;;) {
      char byte;
      const int got = self.ReadByte(byte);
      if (got != 1) return got;
      const std::size_t n = std::mbrtowc(key, &byte, 1, &state);
      if (n == static_cast<std::size_t>(-2)) continue;
      if (n == static_cast<std::size_t>(-1)) {
        state = std::mbstate_t{};
        continue;
      }
      if (n == 0) *key = L'\0';
      return 1;
    }
  }

  static unsigned char Complete(EditLine* editLine, int) {
    LibeditEditor& self = Of(editLine);
    const LineInfo* info = el_line(editLine);
    const Completion completion = self.m_complete(
        std::string_view(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)));
    if (!completion.insert.empty()) {
      el_insertstr(editLine, completion.insert.c_str());
      return CC_REFRESH;
    }
    if (completion.choices.empty()) return CC_REFRESH_BEEP;
    std::string shown = "\n";
    for (const std::string& choice : completion.choices) shown += choice + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
    return CC_REDISPLAY;
  }

  void Load(const std::string& text) {
    HistoryLines lines;
    lines.Load(text);
    HistEvent event;
    for (const std::string& line : lines.Lines()) history(m_history, &event, H_ENTER, line.c_str());
  }

  // The history, oldest first, a line each.
  std::string Saved() {
    std::string text;
    HistEvent event;
    for (int more = history(m_history, &event, H_LAST); more != -1;
         more = history(m_history, &event, H_PREV)) {
      const std::string_view line = event.str;
      text.append(line.substr(0, line.find('\n')));
      text += '\n';
    }
    return text;
  }

  locale_t m_locale;
  Completer m_complete;
  HistoryFile m_file;
  History* m_history = nullptr;
  EditLine* m_editLine = nullptr;
  std::string m_prompt;
  std::string m_pending;
  bool m_interrupted = false;
};

std::string HistoryPath() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::string();
  return std::string(home) + "/" + kHistoryFileName;
}

}  // namespace

std::unique_ptr<LineEditor> OpenLineEditor(Completer complete, std::string& refusedHistory) {
  refusedHistory.clear();
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) return nullptr;
  // A terminal of no known type cannot be redrawn; one whose characters the
  // locale does not describe cannot be edited by character.
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0' || std::string_view(type) == "dumb") return nullptr;
  if (!LocaleNamesTerminalCharset()) return nullptr;
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return nullptr;
  const std::string path = HistoryPath();
  auto editor = std::make_unique<LibeditEditor>(locale, complete, path);
  if (!path.empty() && !editor->KeepsHistory()) refusedHistory = path;
  return editor;
}

}  // namespace platform
