#include "netrc_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform.h"
#include "secret.h"

namespace platform {
namespace {

// Reads the whole file into |text|; false when it fails or holds more than
// kMaxNetrcBytes, of which it reads one byte more at most.
bool ReadBounded(std::FILE* file, std::string& text) {
  char buffer[4096];
  while (text.size() <= kMaxNetrcBytes) {
    const std::size_t want = std::min(sizeof buffer, kMaxNetrcBytes + 1 - text.size());
    const std::size_t n = std::fread(buffer, 1, want, file);
    if (n == 0) break;
    text.append(buffer, n);
  }
  return std::ferror(file) == 0 && text.size() <= kMaxNetrcBytes;
}

// Opens |path| for reading without waiting: a FIFO with no writer, or a
// device, opens at once, to be turned away by its type.
std::FILE* OpenWithoutWaiting(const std::string& path) {
#ifdef _WIN32
  return std::fopen(path.c_str(), "rb");
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
#endif
}

// Whether others than the owner may read or write the open |file|, or it
// belongs to someone else.
bool OthersMayUse(std::FILE* file) {
#ifdef _WIN32
  (void)file;
  return false;
#else
  struct stat info;
  return ::fstat(::fileno(file), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 ||
         info.st_uid != ::getuid();
#endif
}

// Reads |path| when it is there; false when it is not. Only a regular file
// of at most kMaxNetrcBytes is used.
bool Take(const std::string& path, NetrcFile& found) {
  std::FILE* file = OpenWithoutWaiting(path);
  if (file == nullptr) return false;
  if (IsRegularFile(file) && ReadBounded(file, found.text)) {
    found.path = path;
    // A refused file is read all the same, only so that the caller can tell
    // whether the refusal matters to the host at hand.
    found.state = OthersMayUse(file) ? NetrcFile::State::kRefused : NetrcFile::State::kRead;
  } else {
    // What was read of it may hold passwords, and no caller sees it.
    WipeSecret(found.text);
  }
  std::fclose(file);
  return true;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

NetrcFile ReadNetrcFile() {
  NetrcFile found;
  const std::string named = Environment("NETRC");
  if (!named.empty()) {
    Take(named, found);
    return found;
  }
#ifdef _WIN32
  const std::string home = Environment("USERPROFILE");
  if (!home.empty() && !Take(home + "\\_netrc", found)) Take(home + "\\.netrc", found);
#else
  const std::string home = Environment("HOME");
  if (!home.empty()) Take(home + "/.netrc", found);
#endif
  return found;
}

}  // namespace platform
