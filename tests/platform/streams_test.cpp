// Whether two open streams are one file: the device counts, not only the
// inode number. Two fresh tmpfs file systems, mounted in namespaces of a
// child process's own (nothing of the machine's is mounted or changed), give
// their first files the same inode number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace {

// What the child found.
enum Outcome : int {
  kOneFile = 0,          // the streams on the two file systems are one file
  kTwoFiles = 1,         // they are two files, and one file's two streams are one
  kNoNamespace = 2,      // no namespaces of its own, or no tmpfs in them
  kInodesDiffer = 3,     // the fixture failed: the inode numbers are not equal
  kSameFileNotSeen = 4,  // one file opened twice does not count as one
};

bool WriteProcFile(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Becomes root of a user namespace with a mount namespace of its own (only
// this process sees its mounts), and mounts a fresh tmpfs on each folder.
bool MountTwoFileSystems(const std::string& a, const std::string& b) {
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
         WriteProcFile("/proc/self/setgroups", "deny") &&
         WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
         ::mount("none", a.c_str(), "tmpfs", 0, "size=64k") == 0 &&
         ::mount("none", b.c_str(), "tmpfs", 0, "size=64k") == 0;
}

Outcome CompareInChild(const std::string& a, const std::string& b) {
  if (!MountTwoFileSystems(a, b)) return kNoNamespace;
  std::FILE* x = std::fopen((a + "/f").c_str(), "w");
  std::FILE* y = std::fopen((b + "/f").c_str(), "w");
  std::FILE* again = std::fopen((a + "/f").c_str(), "r");
  struct stat sx, sy;
  if (x == nullptr || y == nullptr || again == nullptr || ::fstat(fileno(x), &sx) != 0 ||
      ::fstat(fileno(y), &sy) != 0 || sx.st_ino != sy.st_ino || sx.st_dev == sy.st_dev) {
    return kInodesDiffer;
  }
  if (!platform::SameOpenFile(x, again)) return kSameFileNotSeen;
  return platform::SameOpenFile(x, y) ? kOneFile : kTwoFiles;
}

TEST(SameOpenFile, TheSameInodeNumberOnAnotherFileSystemIsAnotherFile) {
  TempFolder folder;
  const std::string a = folder.Path("a"), b = folder.Path("b");
  ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) ::_exit(CompareInChild(a, b));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), kNoNamespace)
      << "this test needs user namespaces, as the end-to-end tests do (unshare -r)";
  ASSERT_NE(WEXITSTATUS(status), kInodesDiffer)
      << "the two tmpfs files did not get one inode number";
  EXPECT_EQ(WEXITSTATUS(status), kTwoFiles) << "the files of two file systems counted as one";
}

}  // namespace
