// Typing at a real terminal: a pseudo-terminal whose master end is the
// keyboard. Whether a stream is a terminal, echo off while EchoOff lives and
// the mode of before after it, the keys typed before and after the hidden
// line thrown away, and the hidden line read straight from the terminal.
#include "platform/terminal_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr), 0);
    m_file = ::fdopen(m_slave, "r");
    ASSERT_NE(m_file, nullptr);
  }
  void TearDown() override {
    if (m_file != nullptr) std::fclose(m_file);
    ::close(m_master);
  }

  // Keys typed at the keyboard.
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    // The line discipline has taken them in once they can be read (or,
    // with echo on, once their echo comes back).
    pollfd ready{m_slave, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
  }

  tcflag_t LocalModes() const {
    termios mode;
    EXPECT_EQ(::tcgetattr(m_slave, &mode), 0);
    return mode.c_lflag;
  }

  // Whether anything typed is left for a reader of the terminal.
  bool AnythingLeft() const {
    pollfd ready{m_slave, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1;
  }

  int m_master = -1;
  int m_slave = -1;
  std::FILE* m_file = nullptr;
};

TEST_F(Terminal, OnlyATerminalIsOne) {
  EXPECT_TRUE(platform::IsTerminal(m_file));
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  std::FILE* piped = ::fdopen(pipe[0], "r");
  EXPECT_FALSE(platform::IsTerminal(piped));
  std::fclose(piped);
  ::close(pipe[1]);
}

TEST_F(Terminal, EchoIsOffWhileItLivesAndTheModeOfBeforeComesBack) {
  const tcflag_t before = LocalModes();
  ASSERT_NE(before & ECHO, 0u);
  {
    platform::EchoOff echoOff(m_file);
    EXPECT_EQ(LocalModes() & (ECHO | ECHOE | ECHOK), 0u);
    // The line end still shows, so that what follows starts a line.
    EXPECT_NE(LocalModes() & ECHONL, 0u);
    EXPECT_FALSE(echoOff.DroppedTypedAhead());
  }
  EXPECT_EQ(LocalModes(), before);
}

TEST_F(Terminal, WhatWasTypedBeforeAndAfterTheHiddenLineIsThrownAway) {
  Type("group g\n");
  std::string line;
  {
    platform::EchoOff echoOff(m_file);
    EXPECT_TRUE(echoOff.DroppedTypedAhead());
    EXPECT_FALSE(AnythingLeft());
    Type("secret\nlist\n");
    ASSERT_TRUE(echoOff.ReadLine(line, 511));
    EXPECT_EQ(line, "secret");
  }
  // "list" was typed unseen after the password: not run as a command.
  EXPECT_FALSE(AnythingLeft());
}

TEST_F(Terminal, TheHiddenLineIsCutAtItsBoundAndAtANulAndLosesItsCr) {
  const struct {
    std::string typed;
    std::size_t maxBytes;
    std::string line;
  } cases[] = {
      {"abcd\n", 3, "abc"},
      {"abc\n", 3, "abc"},
      {"ab\n", 3, "ab"},
      {"a\rb\n", 10, "ab"},
      {std::string("a\0b\n", 4), 10, "a"},
      {"\n", 10, ""},
  };
  for (const auto& c : cases) {
    platform::EchoOff echoOff(m_file);
    // Raw bytes, as typed: no CR turned into a line end on the way.
    termios mode;
    ASSERT_EQ(::tcgetattr(m_slave, &mode), 0);
    mode.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    ASSERT_EQ(::tcsetattr(m_slave, TCSANOW, &mode), 0);
    Type(c.typed);
    std::string line = "left from before";
    ASSERT_TRUE(echoOff.ReadLine(line, c.maxBytes)) << c.typed;
    EXPECT_EQ(line, c.line) << c.maxBytes;
  }
}

TEST_F(Terminal, TheHiddenLineEndsWithTheInput) {
  platform::EchoOff echoOff(m_file);
  ::close(m_master);
  m_master = ::open("/dev/null", O_WRONLY);
  std::string line;
  EXPECT_FALSE(echoOff.ReadLine(line, 511));
}

}  // namespace
