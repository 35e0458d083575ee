// Standard output on POSIX through the program's own write path: a line of
// ordinary length is joined with its LF in one write (1024 bytes with the
// end at most), a longer one is gathered from two parts by one writev. What
// the system does not take at once is written after it: a short write at any
// byte of the text or of the end, a call interrupted by a signal. A write
// that fails drops that line and nothing else.
//
// The system's write and writev are wrapped at link time (-Wl,--wrap): each
// call on standard output is recorded, and a test can make the next calls
// take fewer bytes than asked or fail. The bytes themselves reach the
// captured standard output through the system's calls.
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "tests/support/console_capture.h"
#include "tests/support/same_bytes.h"

namespace {

// What the next call on standard output does.
struct Outcome {
  enum Kind { kTake, kInterrupt, kFail } kind;
  std::size_t bytes = 0;  // kTake: at most this many bytes are taken
};
Outcome Take(std::size_t bytes) { return {Outcome::kTake, bytes}; }
const Outcome kInterrupted{Outcome::kInterrupt, 0};
const Outcome kBroken{Outcome::kFail, 0};

struct Call {
  bool gathered;     // writev, not write
  std::size_t size;  // the bytes asked for
};

std::deque<Outcome> g_planned;  // for the next calls; then every call is whole
std::vector<Call> g_calls;

// The bytes the call may take, or -1 with errno set when it is to fail.
ssize_t Planned(std::size_t size) {
  if (g_planned.empty()) return static_cast<ssize_t>(size);
  const Outcome next = g_planned.front();
  g_planned.pop_front();
  if (next.kind == Outcome::kInterrupt) errno = EINTR;
  if (next.kind == Outcome::kFail) errno = EPIPE;
  if (next.kind != Outcome::kTake) return -1;
  return static_cast<ssize_t>(next.bytes < size ? next.bytes : size);
}

}  // namespace

extern "C" {

ssize_t __real_write(int fd, const void* buf, size_t count);
ssize_t __real_writev(int fd, const iovec* parts, int count);

ssize_t __wrap_write(int fd, const void* buf, size_t count) {
  if (fd != STDOUT_FILENO) return __real_write(fd, buf, count);
  g_calls.push_back({false, count});
  const ssize_t allowed = Planned(count);
  if (allowed < 0) return -1;
  return __real_write(fd, buf, static_cast<std::size_t>(allowed));
}

// A short writev is made as the system would make it: the parts in order,
// up to the bytes allowed.
ssize_t __wrap_writev(int fd, const iovec* parts, int count) {
  if (fd != STDOUT_FILENO) return __real_writev(fd, parts, count);
  std::size_t size = 0;
  for (int i = 0; i < count; ++i) size += parts[i].iov_len;
  g_calls.push_back({true, size});
  const ssize_t allowed = Planned(size);
  if (allowed < 0) return -1;
  std::vector<iovec> taken;
  for (std::size_t left = static_cast<std::size_t>(allowed), i = 0; left > 0; ++i) {
    const std::size_t n = parts[i].iov_len < left ? parts[i].iov_len : left;
    taken.push_back({parts[i].iov_base, n});
    left -= n;
  }
  if (taken.empty()) return 0;
  return __real_writev(fd, taken.data(), static_cast<int>(taken.size()));
}

}  // extern "C"

namespace {

class StandardOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    g_planned.clear();
    g_calls.clear();
  }
  void TearDown() override { g_planned.clear(); }

  // Writes |text| as a line under |plan|; returns what standard output got.
  std::string Line(const std::string& text, std::vector<Outcome> plan = {}) {
    g_planned.assign(plan.begin(), plan.end());
    g_calls.clear();
    platform::WriteStandardOutputLine(text);
    EXPECT_TRUE(g_planned.empty()) << "the plan was not used up";
    return m_console.New();
  }

  ConsoleCapture m_console;
};

// Bytes that show a lost, repeated or swapped byte: double-byte characters,
// LFs inside, a last byte of its own.
std::string Text(std::size_t size) {
  std::string text(size, 'x');
  for (std::size_t i = 0; i < size; i += 97) {
    text[i] = (i / 97) % 5 == 0 ? '\n' : static_cast<char>(0x81 + i % 60);
  }
  if (size > 0) text.back() = 'z';
  return text;
}

constexpr std::size_t kJoinedLine = 1024;  // the line buffer, with the end

TEST_F(StandardOutput, EachLineIsOneCallJoinedUpToTheLineBufferAndGatheredBeyond) {
  // With the LF, 1023, 1024 and 1025 bytes sit at the line buffer's edge.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kJoinedLine - 2, kJoinedLine - 1,
                           kJoinedLine, kJoinedLine + 1, std::size_t{100000}}) {
    const std::string text = Text(size);
    EXPECT_TRUE(SameBytes(Line(text), text + "\n")) << size;
    ASSERT_EQ(g_calls.size(), 1u) << size;
    EXPECT_EQ(g_calls[0].gathered, size + 1 > kJoinedLine) << size;
    EXPECT_EQ(g_calls[0].size, size + 1) << size;
  }
}

TEST_F(StandardOutput, AShortWriteAtEveryByteOfTheTextAndItsEndIsFinished) {
  // A joined line at the buffer's edge and below it, and gathered lines
  // just past it and far beyond: the first call takes only |k| bytes, for
  // every |k| short of the whole line, the LF's place included.
  for (std::size_t size : {std::size_t{5}, kJoinedLine - 1, kJoinedLine, std::size_t{3000}}) {
    const std::string text = Text(size);
    for (std::size_t k = 1; k <= size; ++k) {
      ASSERT_TRUE(SameBytes(Line(text, {Take(k)}), text + "\n"))
          << size << " bytes, " << k << " taken";
    }
  }
}

TEST_F(StandardOutput, AGatheredLineCutShortStillGetsItsEndBeforeTheNextOutput) {
  // The writev takes the text only, or the text less its last byte and
  // the next call one byte, or every call one byte; the prompt comes after
  // the end.
  const std::string text = Text(kJoinedLine + 500);
  const std::vector<std::vector<Outcome>> plans = {
      {Take(text.size())},
      {Take(text.size() - 1), Take(1)},
      {Take(1), Take(1), Take(1)},
  };
  for (const auto& plan : plans) {
    g_planned.assign(plan.begin(), plan.end());
    platform::WriteStandardOutputLine(text);
    platform::WriteStandardOutput("g>");
    EXPECT_TRUE(SameBytes(m_console.New(), text + "\ng>")) << plan.size() << " short calls";
  }
}

TEST_F(StandardOutput, ACallInterruptedBySignalIsMadeAgain) {
  for (std::size_t size : {std::size_t{10}, kJoinedLine - 1, kJoinedLine, std::size_t{5000}}) {
    const std::string text = Text(size);
    EXPECT_TRUE(SameBytes(Line(text, {kInterrupted}), text + "\n")) << size;
    EXPECT_EQ(g_calls.size(), 2u) << size;
    // Interrupted again after a short write, in the middle of the rest.
    EXPECT_TRUE(SameBytes(Line(text, {Take(size / 2), kInterrupted, kInterrupted}), text + "\n"))
        << size;
  }
}

TEST_F(StandardOutput, AFailedWriteDropsThatLineOnly) {
  for (std::size_t size : {std::size_t{10}, std::size_t{5000}}) {
    const std::string text = Text(size);
    EXPECT_EQ(Line(text, {kBroken}), "") << size;
    EXPECT_EQ(g_calls.size(), 1u) << size;
    // After a part was written, the rest of the text is dropped.
    const std::string shown = Line(text, {Take(3), kBroken});
    EXPECT_EQ(shown.substr(0, 3), text.substr(0, 3)) << size;
    EXPECT_LE(shown.size(), 4u) << size;
    EXPECT_TRUE(SameBytes(Line(text), text + "\n")) << size;
  }
}

constexpr std::size_t kPiece = platform::kFilePieceBytes;

TEST_F(StandardOutput, ALongTextGoesIntoAFileInPiecesOfTheFilePieceSize) {
  // With the LF: a piece less one byte, a piece, one byte more, and two
  // pieces and a few bytes. Every call but the last takes a whole piece.
  for (std::size_t size : {kPiece - 2, kPiece - 1, kPiece, 2 * kPiece + 5}) {
    const std::string text = Text(size);
    EXPECT_TRUE(SameBytes(Line(text), text + "\n")) << size;
    const std::size_t total = size + 1;
    ASSERT_EQ(g_calls.size(), (total + kPiece - 1) / kPiece) << size;
    for (std::size_t i = 0; i + 1 < g_calls.size(); ++i) EXPECT_EQ(g_calls[i].size, kPiece) << size;
    EXPECT_EQ(g_calls.back().size, total - (g_calls.size() - 1) * kPiece) << size;
  }
}

TEST_F(StandardOutput, APieceCutShortIsFinishedAndAFailedPieceDropsTheRest) {
  const std::string text = Text(2 * kPiece + 5);
  // The first piece taken in two calls, the second interrupted once.
  EXPECT_TRUE(SameBytes(Line(text, {Take(kPiece / 2), Take(kPiece), kInterrupted}), text + "\n"));
  // The second piece fails: nothing of it or after it is written, the end
  // neither, and the next line goes out whole.
  EXPECT_TRUE(SameBytes(Line(text, {Take(kPiece), kBroken}), text.substr(0, kPiece)));
  EXPECT_EQ(Line("after"), "after\n");
}

TEST(StandardOutputIntoAPipe, ALongTextIsStillOneCall) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string got;
  std::thread drain([&got, in = ends[0]] {
    char bytes[64 * 1024];
    for (ssize_t n; (n = ::read(in, bytes, sizeof bytes)) > 0;) got.append(bytes, n);
    ::close(in);
  });
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(ends[1], STDOUT_FILENO);
  ::close(ends[1]);
  g_planned.clear();
  g_calls.clear();
  const std::string text = Text(kPiece + 1);
  platform::WriteStandardOutputLine(text);
  const std::vector<Call> calls = g_calls;
  ::dup2(saved, STDOUT_FILENO);  // the pipe's last writing end closes
  ::close(saved);
  drain.join();
  EXPECT_TRUE(SameBytes(got, text + "\n"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].gathered);
}

TEST_F(StandardOutput, TextWithoutEndGoesOutAsItIs) {
  platform::WriteStandardOutput("group>");
  EXPECT_EQ(m_console.New(), "group>");
  g_planned.assign({Take(2), kInterrupted});
  platform::WriteStandardOutput("group>");
  EXPECT_EQ(m_console.New(), "group>");
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_FALSE(g_calls[0].gathered);
}

}  // namespace
