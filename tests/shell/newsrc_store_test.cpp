// The session's newsrc file: which file, a file refused and left alone, a
// failed save reported once and tried again, another reader's marks kept.
#include "shell/newsrc_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shell/messages.h"
#include "tests/support/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// Sets an environment variable for the scope, and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (m_had) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (m_had) {
      setenv(m_name, m_old.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* m_name;
  bool m_had = false;
  std::string m_old;
};

TEST(NewsrcPath, IsNewsrcElseTheHomeFileOfTheHostInLowerCaseMadeSafe) {
  {
    ScopedVariable newsrc("NEWSRC", "/x/my-newsrc");
    EXPECT_EQ(NewsrcPath("News.Example"), "/x/my-newsrc");
  }
  ScopedVariable newsrc("NEWSRC", nullptr);
  ScopedVariable home("HOME", "/home/u");
  const struct {
    const char* host;
    const char* path;
  } cases[] = {
      {"News.Example.COM", "/home/u/.newsrc-news.example.com"},
      {"../../etc/passwd", "/home/u/.newsrc-.__.__etc_passwd"},
      {"a..b", "/home/u/.newsrc-a._b"},
      {"..", "/home/u/.newsrc-._"},
      {"a\\b/c", "/home/u/.newsrc-a_b_c"},
      {"::1", "/home/u/.newsrc-__1"},
      {"\x82\xa0", "/home/u/.newsrc-__"},
  };
  for (const auto& c : cases) EXPECT_EQ(NewsrcPath(c.host), c.path) << c.host;
  ScopedVariable noHome("HOME", nullptr);
  EXPECT_EQ(NewsrcPath("news"), "");
}

class NewsrcStore : public ::testing::Test {
 protected:
  void TearDown() override { CloseNewsrc(); }

  std::string Path() const { return m_files.Path("newsrc"); }

  TempFolder m_files;
  ScopedVariable m_newsrc{"NEWSRC", m_files.Path("newsrc").c_str()};
  ConsoleCapture m_console;
};

TEST_F(NewsrcStore, AFileThatCannotBeParsedIsRefusedNamedAndLeftAlone) {
  const std::string text = "options -n\nfj.test: 1-3\nthis line is no group\n";
  m_files.Write("newsrc", text);
  OpenNewsrc("news");
  EXPECT_EQ(m_console.New(), messages::kNewsrcBadLine + Path() + ":3\n");
  EXPECT_FALSE(NewsrcInUse());
  MarkRead("fj.test", 4, 4);
  SetSubscribed("fj.other", true);
  SaveNewsrc();
  EXPECT_FALSE(IsRead("fj.test", 1));
  EXPECT_EQ(m_files.Read("newsrc"), text);
  EXPECT_EQ(m_console.New(), "");
}

TEST_F(NewsrcStore, AMissingFileIsMadeAtTheFirstMarkOnlyAndPrivate) {
  OpenNewsrc("news");
  EXPECT_TRUE(NewsrcInUse());
  SaveNewsrc();
  EXPECT_EQ(m_files.Read("newsrc"), "(none)");
  MarkRead("fj.test", 5, 7);
  SaveNewsrc();
  EXPECT_EQ(m_files.Read("newsrc"), "fj.test! 5-7\n");
  struct stat info;
  ASSERT_EQ(::stat(Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(m_console.New(), "");
}

TEST_F(NewsrcStore, AFailedSaveIsReportedOnceAndTheMarksWaitForTheNext) {
  m_files.Write("newsrc", "fj.test: 1\n");
  OpenNewsrc("news");
  // A folder in the file's place: neither read nor replaced.
  ASSERT_EQ(::unlink(Path().c_str()), 0);
  ASSERT_EQ(::mkdir(Path().c_str(), 0700), 0);
  MarkRead("fj.test", 2, 2);
  SaveNewsrc();
  EXPECT_EQ(m_console.New(), messages::kNewsrcNotSaved + Path() + "\n");
  SaveNewsrc();
  EXPECT_EQ(m_console.New(), "");  // said once
  EXPECT_TRUE(IsRead("fj.test", 2));
  ASSERT_EQ(::rmdir(Path().c_str()), 0);
  SaveNewsrc();
  // The file had gone: what this session marked is all there is.
  EXPECT_EQ(m_files.Read("newsrc"), "fj.test! 2\n");
  EXPECT_EQ(m_console.New(), "");
}

TEST_F(NewsrcStore, ASaveKeepsWhatAnotherReaderWroteMeanwhile) {
  m_files.Write("newsrc", "options -n\nfj.a: 1-2\nfj.b: 1\n#kept\n");
  OpenNewsrc("news");
  MarkRead("fj.a", 3, 3);
  // Another reader saves its own marks of fj.a and fj.b, and a new group.
  m_files.Write("newsrc", "options -n\nfj.a: 1-2,10\nfj.b: 1-5\n#kept\nfj.c: 1\n");
  SaveNewsrc();
  EXPECT_EQ(m_files.Read("newsrc"), "options -n\nfj.a: 1-3,10\nfj.b: 1-5\n#kept\nfj.c: 1\n");
  // Its marks are known from then on.
  EXPECT_TRUE(IsRead("fj.b", 5));
  SetSubscribed("fj.b", false);
  SaveNewsrc();
  EXPECT_EQ(m_files.Read("newsrc"), "options -n\nfj.a: 1-3,10\nfj.b! 1-5\n#kept\nfj.c: 1\n");
  EXPECT_EQ(SubscribedGroups(), (std::vector<std::string>{"fj.a", "fj.c"}));
}

TEST_F(NewsrcStore, AFileOfTheLargestSizeIsReadAndOneByteMoreIsRefused) {
  constexpr std::size_t kMax = newsrc::File::kMaxFileBytes;
  for (const std::size_t size : {kMax - 1, kMax, kMax + 1}) {
    // Blank lines, and one group at the end.
    const std::string group = "fj.test: 1\n";
    m_files.Write("newsrc", std::string(size - group.size(), '\n') + group);
    OpenNewsrc("news");
    if (size <= kMax) {
      EXPECT_TRUE(IsRead("fj.test", 1)) << size;
      EXPECT_EQ(m_console.New(), "") << size;
    } else {
      EXPECT_FALSE(NewsrcInUse());
      EXPECT_EQ(m_console.New(), messages::kNewsrcUnreadable + Path() + "\n");
    }
    CloseNewsrc();
  }
}

}  // namespace
