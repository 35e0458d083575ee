// Files replaced whole: the old one's permissions kept, a new one private,
// a failed write that leaves the old file as it was; the bounded read; the
// lock that a second holder waits for.
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/deadline.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::ReadResult;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ReplaceWholeFile, KeepsTheOldPermissionsAndMakesANewFilePrivate) {
  TempFolder files;
  const std::string path = files.Path("newsrc");
  const mode_t savedMask = ::umask(0);
  EXPECT_TRUE(platform::ReplaceWholeFile(path, "a: 1\n"));
  ::umask(savedMask);
  EXPECT_EQ(ModeOf(path), 0600u);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(platform::ReplaceWholeFile(path, "a: 1-2\n"));
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(files.Read("newsrc"), "a: 1-2\n");
}

TEST(ReplaceWholeFile, AFailedReplaceLeavesTheOldFileAndNoNewOne) {
  TempFolder files;
  const std::string path = files.Path("newsrc");
  files.Write("newsrc", "old\n");
  // The folder takes no new file: the new one cannot be made beside it.
  ASSERT_EQ(::chmod(files.Name().c_str(), 0500), 0);
  const bool replaced = platform::ReplaceWholeFile(path, "new\n");
  ::chmod(files.Name().c_str(), 0700);
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  EXPECT_FALSE(replaced);
  EXPECT_EQ(files.Read("newsrc"), "old\n");
  EXPECT_EQ(files.Read("newsrc.new-" + std::to_string(::getpid())), "(none)");
}

TEST(ReplaceWholeFile, TheTargetBeingAFolderFailsAndRemovesTheNewFile) {
  TempFolder files;
  ASSERT_EQ(::mkdir(files.Path("dir").c_str(), 0700), 0);
  EXPECT_FALSE(platform::ReplaceWholeFile(files.Path("dir"), "x"));
  EXPECT_EQ(files.Read("dir.new-" + std::to_string(::getpid())), "(none)");
}

TEST(ReadWholeFile, ReadsUpToTheBoundAndNoFurther) {
  TempFolder files;
  files.Write("f", "12345");
  std::string text;
  EXPECT_EQ(platform::ReadWholeFile(files.Path("f"), 6, text), ReadResult::kRead);
  EXPECT_EQ(text, "12345");
  EXPECT_EQ(platform::ReadWholeFile(files.Path("f"), 5, text), ReadResult::kRead);
  EXPECT_EQ(text, "12345");
  EXPECT_EQ(platform::ReadWholeFile(files.Path("f"), 4, text), ReadResult::kTooLarge);
  EXPECT_EQ(text, "");
  EXPECT_EQ(platform::ReadWholeFile(files.Path("none"), 4, text), ReadResult::kMissing);
  ASSERT_EQ(::mkfifo(files.Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::ReadWholeFile(files.Path("fifo"), 4, text), ReadResult::kFailed);
}

TEST(FileLock, ASecondHolderWaitsUntilTheFirstLetsGo) {
  TempFolder files;
  const std::string path = files.Path("newsrc.lock");
  Deadline deadline(std::chrono::seconds(20), "the second lock");
  std::atomic<bool> secondHolds{false};
  auto first = std::make_unique<platform::FileLock>(path);
  ASSERT_TRUE(first->Locked());
  std::thread second([&] {
    platform::FileLock lock(path);
    secondHolds = lock.Locked();
  });
  // The second cannot hold it while the first does; how long it is given
  // to try is no measure of anything, only a chance to get it wrong.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(secondHolds);
  first.reset();
  second.join();
  EXPECT_TRUE(secondHolds);
}

}  // namespace
