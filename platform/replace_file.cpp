#include "replace_file.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// The new file's name beside |path|, for this process alone.
std::string NewFileName(const std::string& path) {
  return path + ".new-" + std::to_string(GetCurrentProcessId());
}

bool WriteAllTo(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), want, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  text.clear();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::kMissing
                                                                          : ReadResult::kFailed;
  }
  ReadResult result = GetFileType(file) == FILE_TYPE_DISK ? ReadResult::kRead : ReadResult::kFailed;
  char buffer[16384];
  while (result == ReadResult::kRead) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) result = ReadResult::kFailed;
    if (got == 0) break;
    if (text.size() + got > maxBytes)
      result = ReadResult::kTooLarge;
    else
      text.append(buffer, got);
  }
  CloseHandle(file);
  if (result != ReadResult::kRead) text.clear();
  return result;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  const std::string fresh = NewFileName(path);
  HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteAllTo(file, bytes) && FlushFileBuffers(file);
  CloseHandle(file);
  // ReplaceFile keeps the replaced file's attributes and access list; a
  // first file simply moves into place.
  const bool placed =
      written && (ReplaceFileA(path.c_str(), fresh.c_str(), nullptr, 0, nullptr, nullptr) ||
                  (GetLastError() == ERROR_FILE_NOT_FOUND &&
                   MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)));
  if (!placed) DeleteFileA(fresh.c_str());
  return placed;
}

FileLock::FileLock(const std::string& path) {
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  m_handle = file;
  OVERLAPPED whole{};
  m_locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

FileLock::~FileLock() {
  if (m_handle == nullptr) return;
  if (m_locked) {
    OVERLAPPED whole{};
    UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
  }
  CloseHandle(m_handle);
}

#else

namespace {

std::string NewFileName(const std::string& path) {
  return path + ".new-" + std::to_string(::getpid());
}

bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself lasting: the folder that holds |path| is flushed.
void FlushFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& text) {
  text.clear();
  // Without waiting: a FIFO opens at once, to be turned away by its type.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat info;
  ReadResult result =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ReadResult::kRead : ReadResult::kFailed;
  char buffer[16384];
  while (result == ReadResult::kRead) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result = ReadResult::kFailed;
    if (got <= 0) break;
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) {
      result = ReadResult::kTooLarge;
    } else {
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  if (result != ReadResult::kRead) text.clear();
  return result;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  struct stat old;
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
  const std::string fresh = NewFileName(path);
  ::unlink(fresh.c_str());  // one left by a process of this number that died
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode is set whatever the umask says.
  bool written = ::fchmod(fd, mode) == 0 && WriteAllTo(fd, bytes) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(fresh.c_str(), path.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return false;
  }
  FlushFolderOf(path);
  return true;
}

FileLock::FileLock(const std::string& path) {
  m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_fd < 0) return;
  int locked;
  do {
    locked = ::flock(m_fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  m_locked = locked == 0;
}

FileLock::~FileLock() {
  if (m_fd >= 0) ::close(m_fd);  // which ends the lock
}

#endif

}  // namespace platform
