#include "console.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "console_charset.h"
#include "console_pieces.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <csignal>
#endif

namespace platform {

namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";

// Standard output in binary mode, set before the first write: the runtime
// hands the bytes to the system as they are, in the one write asked for.
int StandardOutput() {
  static const int fd = [] {
    const int out = _fileno(stdout);
    _setmode(out, _O_BINARY);
    return out;
  }();
  return fd;
}

// One piece at most (console_pieces.h), however long the text.
long WriteSome(int fd, std::string_view bytes) {
  return _write(fd, bytes.data(), static_cast<unsigned>(ConsolePieceSize(bytes)));
}
#else
constexpr std::string_view kLineEnd = "\n";

// A reader that has gone (the end of `tessavar | head -1`) must not end the
// program: with SIGPIPE ignored, a write into the closed pipe fails with
// EPIPE and is dropped like every write that fails, and the session runs on.
// Set before the first write.
int StandardOutput() {
  static const int fd = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return STDOUT_FILENO;
  }();
  return fd;
}

long WriteSome(int fd, std::string_view bytes) { return ::write(fd, bytes.data(), bytes.size()); }
#endif

// One write, and more only for what the system did not take. Output that
// cannot be written is dropped: there is nowhere to report it. False when
// a write failed.
bool WriteWhole(std::string_view bytes) {
  const int fd = StandardOutput();
  while (!bytes.empty()) {
    long n = WriteSome(fd, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void WriteAll(std::string_view bytes) { WriteWhole(bytes); }

// A line of ordinary length is copied together with its end into a buffer
// on the stack and goes out in one write: no allocation for each line, and
// on POSIX a write costs the system markedly less per call than writev.
constexpr std::size_t kJoinedLineSize = 1024;

#ifdef _WIN32
// |text| with each LF as CR LF, appended to |bytes|.
void AppendWithCrLf(std::string_view text, std::string& bytes) {
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
    bytes.append(text.substr(0, lf));
    bytes.append(kLineEnd);
    text.remove_prefix(lf + 1);
  }
  bytes.append(text);
}

// The text with each LF as CR LF, then the end. A line of ordinary length
// without an LF of its own, the common case, is joined on the stack. A
// longer text is converted and written one console piece of it at a time,
// so that an article is not held a second time, converted; a piece that
// cannot be written drops the rest.
void WriteConverted(std::string_view text, std::string_view end) {
  char joined[kJoinedLineSize];
  if (text.size() + end.size() <= sizeof joined && text.find('\n') == std::string_view::npos) {
    std::memcpy(joined, text.data(), text.size());
    std::memcpy(joined + text.size(), end.data(), end.size());
    WriteAll(std::string_view(joined, text.size() + end.size()));
    return;
  }
  std::string bytes;
  do {
    const std::size_t piece = ConsolePieceSize(text);
    bytes.clear();
    AppendWithCrLf(text.substr(0, piece), bytes);
    text.remove_prefix(piece);
    if (text.empty()) bytes.append(end);
    if (!WriteWhole(bytes)) return;
  } while (!text.empty());
}
#else
bool StandardOutputIsRegularFile() {
  struct stat status;
  return ::fstat(StandardOutput(), &status) == 0 && S_ISREG(status.st_mode);
}

// Text and end gathered into one write: joined on the stack up to
// kJoinedLineSize; a longer text (it can be a whole article) is not copied
// but gathered by writev. Into a regular file, a text longer than
// kFilePieceBytes goes in pieces of that size first: the file system takes
// one write of many megabytes erratically slower, as it sets up the page
// cache for the whole of it at once, and the file's bytes are the same.
void WriteConverted(std::string_view text, std::string_view end) {
  if (end.empty()) {
    WriteAll(text);
    return;
  }
  if (text.size() + end.size() > kFilePieceBytes && StandardOutputIsRegularFile()) {
    while (text.size() >= kFilePieceBytes && text.size() + end.size() > kFilePieceBytes) {
      if (!WriteWhole(text.substr(0, kFilePieceBytes))) return;
      text.remove_prefix(kFilePieceBytes);
    }
  }
  char joined[kJoinedLineSize];
  if (text.size() + end.size() <= sizeof joined) {
    std::memcpy(joined, text.data(), text.size());
    std::memcpy(joined + text.size(), end.data(), end.size());
    WriteAll(std::string_view(joined, text.size() + end.size()));
    return;
  }
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()},
                    {const_cast<char*>(end.data()), end.size()}};
  ssize_t n;
  do {
    n = ::writev(StandardOutput(), parts, 2);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return;
  const std::size_t written = static_cast<std::size_t>(n);
  if (written < text.size()) {
    WriteAll(text.substr(written));
    WriteAll(end);
  } else {
    WriteAll(end.substr(written - text.size()));
  }
}
#endif

}  // namespace

void WriteStandardOutputLine(std::string_view text) {
  if (!WriteForReader(text, kLineEnd, WriteAll)) WriteConverted(text, kLineEnd);
}

bool StandardOutputIsConsole() {
  static const bool reaches = StandardOutputReaches();
  return reaches;
}

void WriteUnicodeLine(std::string_view utf8) { WriteUnicodeForReader(utf8, kLineEnd, WriteAll); }

void WriteUnicode(std::string_view utf8) {
  WriteUnicodeForReader(utf8, std::string_view(), WriteAll);
}

std::size_t Utf8BlockSize(std::string_view utf8) {
  if (utf8.size() <= kConvertedBlockBytes) return utf8.size();
  std::size_t end = kConvertedBlockBytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xc0) == 0x80) --end;
  return end == 0 ? kConvertedBlockBytes : end;
}

void WriteStandardOutput(std::string_view text) {
  if (!WriteForReader(text, std::string_view(), WriteAll)) WriteConverted(text, std::string_view());
}

}  // namespace platform
