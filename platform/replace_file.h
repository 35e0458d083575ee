// Files that are rewritten whole and must never be seen half-written: read
// in one piece, replaced by a new file written beside them, and an advisory
// lock that the readers and writers of one file share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class ReadResult { kRead, kMissing, kFailed, kTooLarge };

// Reads the whole regular file |path| into |text|: kMissing when there is
// none, kTooLarge when it holds more than |maxBytes| (of which at most one
// byte more is read), kFailed when it cannot be read or is no regular file.
ReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& text);

// Writes |bytes| to a new file beside |path|, flushes it to the disk and
// puts it in the place of |path| in one step, so that |path| is always
// either the old file or the whole new one. The new file gets the old one's
// permissions (on Windows its attributes and access list), or, when there
// was none, only the owner's read and write. False when any step failed:
// |path| is then as it was and the new file is gone.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

// Holds an exclusive lock on the file |path| (made when missing, never
// removed) until it goes, waiting while another process holds it. The lock
// file is apart from the file that it guards, which is replaced under it.
// Locked() is false when the lock file cannot be made or locked.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return m_locked; }

 private:
#ifdef _WIN32
  void* m_handle = nullptr;
#else
  int m_fd = -1;
#endif
  bool m_locked = false;
};

}  // namespace platform
