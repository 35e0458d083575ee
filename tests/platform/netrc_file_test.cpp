// Which netrc file is read, and the refusal of one that others may read.
#include "platform/netrc_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using State = platform::NetrcFile::State;

class NetrcFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    m_home = home != nullptr ? home : "";
    const char* netrc = std::getenv("NETRC");
    m_hadNetrc = netrc != nullptr;
    if (m_hadNetrc) m_netrc = netrc;
    setenv("HOME", m_folder.Name().c_str(), 1);
    unsetenv("NETRC");
  }
  void TearDown() override {
    setenv("HOME", m_home.c_str(), 1);
    if (m_hadNetrc) {
      setenv("NETRC", m_netrc.c_str(), 1);
    } else {
      unsetenv("NETRC");
    }
  }
  void Write(const std::string& name, mode_t mode,
             const std::string& text = "machine h login u password p\n") {
    m_folder.Write(name, text);
    ASSERT_EQ(::chmod(m_folder.Path(name).c_str(), mode), 0);
  }

  TempFolder m_folder;
  std::string m_home, m_netrc;
  bool m_hadNetrc = false;
};

TEST_F(NetrcFileTest, NoFileIsNone) { EXPECT_EQ(platform::ReadNetrcFile().state, State::kNone); }

TEST_F(NetrcFileTest, TheHomeFolderFileReadableByItsOwnerOnlyIsRead) {
  for (mode_t mode : {0600, 0400}) {
    Write(".netrc", mode);
    const platform::NetrcFile file = platform::ReadNetrcFile();
    EXPECT_EQ(file.state, State::kRead);
    EXPECT_EQ(file.path, m_folder.Path(".netrc"));
    EXPECT_EQ(file.text, "machine h login u password p\n");
  }
}

TEST_F(NetrcFileTest, AFileThatOthersMayReadOrWriteIsRefused) {
  // Each mode adds group or other bits to the owner's; 0610 grants the group execute alone and is
  // refused too.
  for (mode_t mode : {0644, 0640, 0604, 0620, 0602, 0610}) {
    SCOPED_TRACE(mode);
    Write(".netrc", mode);
    const platform::NetrcFile file = platform::ReadNetrcFile();
    EXPECT_EQ(file.state, State::kRefused);
    EXPECT_EQ(file.path, m_folder.Path(".netrc"));
  }
}

TEST_F(NetrcFileTest, AFileOfAnotherOwnerIsRefusedWhateverItsMode) {
  for (mode_t mode : {0600, 0400}) {
    SCOPED_TRACE(mode);
    Write(".netrc", mode);
    if (::chown(m_folder.Path(".netrc").c_str(), ::getuid() + 1, static_cast<gid_t>(-1)) != 0)
      GTEST_SKIP() << "the file cannot be given another owner (only root can chown): "
                   << std::strerror(errno);
    const platform::NetrcFile file = platform::ReadNetrcFile();
    EXPECT_EQ(file.state, State::kRefused);
    EXPECT_EQ(file.path, m_folder.Path(".netrc"));
  }
}

TEST_F(NetrcFileTest, NetrcNamesTheFileInsteadOfTheHomeFolders) {
  // Both files have an acceptable mode, so the path alone shows which was chosen.
  Write(".netrc", 0600);
  Write("other", 0600);
  setenv("NETRC", m_folder.Path("other").c_str(), 1);
  EXPECT_EQ(platform::ReadNetrcFile().path, m_folder.Path("other"));
  // The home folder's .netrc still exists here, so kNone shows that a missing named file does not
  // fall back to it.
  setenv("NETRC", m_folder.Path("missing").c_str(), 1);
  EXPECT_EQ(platform::ReadNetrcFile().state, State::kNone);
}

TEST_F(NetrcFileTest, OnlyARegularFileIsRead) {
  // A FIFO without a writer would hold the logon for ever (the binary's
  // deadline for each test ends that), /dev/zero would be read without
  // end; each is there, and not used.
  ASSERT_EQ(::mkfifo(m_folder.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(m_folder.Path("folder").c_str(), 0700), 0);
  for (const std::string& path :
       {m_folder.Path("fifo"), std::string("/dev/zero"), m_folder.Path("folder")}) {
    SCOPED_TRACE(path);
    setenv("NETRC", path.c_str(), 1);
    const platform::NetrcFile file = platform::ReadNetrcFile();
    EXPECT_EQ(file.state, State::kNone);
    EXPECT_EQ(file.text, "");
  }
}

TEST_F(NetrcFileTest, AFileLargerThanTheBoundIsNotUsed) {
  const std::string entry = "machine h login u password p\n";
  struct Case {
    std::size_t size;
    mode_t mode;
    State state;
  };
  const Case cases[] = {
      {platform::kMaxNetrcBytes - 1, 0600, State::kRead},
      {platform::kMaxNetrcBytes, 0600, State::kRead},
      {platform::kMaxNetrcBytes + 1, 0600, State::kNone},
      {platform::kMaxNetrcBytes, 0644, State::kRefused},
      {platform::kMaxNetrcBytes + 1, 0644, State::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, mode " << std::oct << c.mode);
    const std::string text = entry + std::string(c.size - entry.size(), '\n');
    Write(".netrc", c.mode, text);
    const platform::NetrcFile file = platform::ReadNetrcFile();
    EXPECT_EQ(file.state, c.state);
    EXPECT_TRUE(file.text == (c.state == State::kNone ? "" : text));
  }
}

}  // namespace
