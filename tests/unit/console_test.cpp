// Standard output on POSIX: every line is one write of the text and its LF,
// whether it is short enough to be joined in the line buffer (1024 bytes
// with the end) or long enough to be gathered from two parts. Standard output
// is a sequenced-packet socket for the test, which keeps each write apart as
// one message.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class StandardOutputCapture {
 public:
  StandardOutputCapture() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, m_pair), 0);
    int size = 1 << 20;
    ::setsockopt(m_pair[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(m_pair[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(m_pair[0], STDOUT_FILENO);
  }
  ~StandardOutputCapture() {
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    ::close(m_pair[0]);
    ::close(m_pair[1]);
  }

  // Every write made so far, one string each.
  std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    std::vector<char> buffer(1 << 20);
    for (;;) {
      ssize_t n = ::recv(m_pair[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n < 0) break;
      writes.emplace_back(buffer.data(), static_cast<std::size_t>(n));
    }
    return writes;
  }

 private:
  int m_pair[2] = {-1, -1};
  int m_saved = -1;
};

TEST(StandardOutputTest, EachLineIsOneWriteAtEverySizeAroundTheLineBuffer) {
  // Totals with the LF of 1023, 1024 and 1025 bytes sit at the line buffer's
  // edge; the others are well inside and far beyond it.
  const std::size_t sizes[] = {0, 1, 1022, 1023, 1024, 100000};
  for (std::size_t size : sizes) {
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; i += 97)
      text[i] = (i / 97) % 5 == 0 ? '\n' : static_cast<char>(0x81 + i % 60);
    StandardOutputCapture capture;
    platform::WriteStandardOutputLine(text);
    std::vector<std::string> writes = capture.Writes();
    ASSERT_EQ(writes.size(), 1u) << size;
    EXPECT_EQ(writes[0], text + "\n") << size;
  }
}

TEST(StandardOutputTest, TextWithoutEndGoesOutAsItIs) {
  StandardOutputCapture capture;
  platform::WriteStandardOutput("group>");
  EXPECT_EQ(capture.Writes(), std::vector<std::string>{"group>"});
}

}  // namespace
