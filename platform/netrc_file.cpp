#include "netrc_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {
namespace {

bool ReadWhole(std::FILE* file, std::string& text) {
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return std::ferror(file) == 0;
}

// Reads |path| when it is there; false when it is not.
bool Take(const std::string& path, NetrcFile& found) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  found.path = path;
#ifndef _WIN32
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 ||
      info.st_uid != ::getuid()) {
    // Read all the same, only so that the caller can tell whether the
    // refusal matters to the host at hand.
    ReadWhole(file, found.text);
    std::fclose(file);
    found.state = NetrcFile::State::kRefused;
    return true;
  }
#endif
  found.state = ReadWhole(file, found.text) ? NetrcFile::State::kRead : NetrcFile::State::kNone;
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
