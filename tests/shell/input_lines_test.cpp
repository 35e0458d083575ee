#include "shell/input_lines.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/interrupt.h"
#include "tests/support/same_bytes.h"

namespace {

using Lines = std::vector<std::pair<std::string, LineEnd>>;

// Every line that |reader| gives with the way it ended, up to the end of
// the input.
Lines ReadRest(CInputLines& reader, bool skipLongRest = false) {
  Lines lines;
  std::string line;
  for (;;) {
    LineEnd end = reader.ReadLine(line);
    lines.emplace_back(line, end);
    if (end == LineEnd::kTooLong && skipLongRest) reader.SkipRestOfLine();
    if (end == LineEnd::kEndOfInput || end == LineEnd::kReadError) return lines;
  }
}

// A file that holds |text|, read from its start.
std::FILE* FileOf(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

// Every line of |text| with the way it ended, up to the end of the input;
// with |length| at least 0, of its first |length| bytes.
Lines ReadAll(const std::string& text, bool skipLongRest = false, long length = -1) {
  std::FILE* file = FileOf(text);
  CInputLines reader(file, length);
  Lines lines = ReadRest(reader, skipLongRest);
  std::fclose(file);
  return lines;
}

constexpr LineEnd LF = LineEnd::kLineFeed;
constexpr LineEnd END = LineEnd::kEndOfInput;
constexpr LineEnd LONG = LineEnd::kTooLong;

TEST(InputLines, ReadsDosText) {
  EXPECT_EQ(ReadAll("a\r\nb\nc"), (Lines{{"a", LF}, {"b", LF}, {"c", END}}));
  EXPECT_EQ(ReadAll("a\n"), (Lines{{"a", LF}, {"", END}}));
  EXPECT_EQ(ReadAll("x\ry\r\r\n\r\n"), (Lines{{"xy", LF}, {"", LF}, {"", END}}));
  EXPECT_EQ(ReadAll("a\nb\x1a"
                    "c\nd\n"),
            (Lines{{"a", LF}, {"b", END}}));
  EXPECT_EQ(ReadAll("\x1a"
                    "help\n"),
            (Lines{{"", END}}));
  EXPECT_EQ(ReadAll(std::string("ab\0cd\nef\n", 9)), (Lines{{"ab", LF}, {"ef", LF}, {"", END}}));
}

TEST(InputLines, LimitsLinesTo511Bytes) {
  const std::string exact(511, 'x');
  EXPECT_EQ(ReadAll(exact + "\nz\n"), (Lines{{exact, LF}, {"z", LF}, {"", END}}));
  EXPECT_EQ(ReadAll(exact + "\r\nz"), (Lines{{exact, LF}, {"z", END}}));
  EXPECT_EQ(ReadAll(exact), (Lines{{exact, END}}));
  // Without skipping, the rest follows as the next read; with it, it is gone.
  EXPECT_EQ(ReadAll(exact + "yy\nz\n"), (Lines{{exact, LONG}, {"yy", LF}, {"z", LF}, {"", END}}));
  EXPECT_EQ(ReadAll(exact + "yy\nz\n", true), (Lines{{exact, LONG}, {"z", LF}, {"", END}}));
  // Bytes after a NUL still count toward the limit, as in a C buffer.
  std::string withNul = "ab" + std::string(1, '\0') + std::string(508, 'q') + "rest\n";
  EXPECT_EQ(ReadAll(withNul, true), (Lines{{"ab", LONG}, {"", END}}));
}

TEST(InputLines, ReadsNoFurtherThanTheLengthGiven) {
  // CRs count as the bytes of the file they are.
  EXPECT_EQ(ReadAll("ab\ncd\nef\n", false, 6), (Lines{{"ab", LF}, {"cd", LF}, {"", END}}));
  EXPECT_EQ(ReadAll("ab\ncd\nef\n", false, 5), (Lines{{"ab", LF}, {"cd", END}}));
  EXPECT_EQ(ReadAll("a\r\nb\n", false, 3), (Lines{{"a", LF}, {"", END}}));
  EXPECT_EQ(ReadAll("ab\n", false, 0), (Lines{{"", END}}));
}

TEST(InputLines, HeldLinesOutliveTheFile) {
  // More than a stream buffer, so that most of it is still in the file when
  // it is held; then the file is emptied and rewritten.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line" + std::to_string(i) + "\n";
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  CInputLines reader(file, static_cast<long>(text.size()));
  std::string line;
  EXPECT_EQ(reader.ReadLine(line), LF);
  EXPECT_EQ(line, "line0");
  reader.HoldRest();
  ASSERT_EQ(::ftruncate(fileno(file), 0), 0);
  std::fseek(file, 0, SEEK_SET);
  std::fputs("other\n", file);
  std::fflush(file);
  std::string rest;
  while (reader.ReadLine(line) == LF) rest += line + "\n";
  EXPECT_TRUE(SameBytes("line0\n" + rest, text));
  std::fclose(file);
}

// What the typed-ahead source hands out, one entry per line read; then nothing.
std::vector<std::string> g_typedAhead;
std::size_t g_typedAheadAsked = 0;

std::string NextTypedAhead(std::FILE*) {
  return g_typedAheadAsked < g_typedAhead.size() ? g_typedAhead[g_typedAheadAsked++] : "";
}

TEST(InputLines, ReadsTheBytesTypedAheadBeforeTheFile) {
  const struct {
    std::vector<std::string> typedAhead;  // returned before the 1st, 2nd, ... line
    std::string file;
    Lines lines;
  } cases[] = {
      {{"a\nb"}, "c\nd\n", {{"a", LF}, {"bc", LF}, {"d", LF}, {"", END}}},
      // Bytes handed out later follow those still unread.
      {{"a\nb", "c\n"}, "d\n", {{"a", LF}, {"bc", LF}, {"d", LF}, {"", END}}},
      // They are text like the file's: CRs dropped, a Ctrl-Z ends the input.
      {{"a\r\nb\x1a"}, "c\n", {{"a", LF}, {"b", END}}},
      {{std::string(kMaxLineBytes, 'x') + "y"},
       "z\n",
       {{std::string(kMaxLineBytes, 'x'), LONG}, {"yz", LF}, {"", END}}},
      {{"", "", "b\n"}, "a\n", {{"a", LF}, {"", END}}},
  };
  for (const auto& c : cases) {
    g_typedAhead = c.typedAhead;
    g_typedAheadAsked = 0;
    std::FILE* file = FileOf(c.file);
    CInputLines reader(file, NextTypedAhead);
    EXPECT_EQ(ReadRest(reader), c.lines) << c.file;
    std::fclose(file);
  }
}

TEST(InputLines, DropsTheKeysTypedAheadButNotTheFile) {
  const struct {
    std::vector<std::string> typedAhead;  // before the 1st line, then when dropped
    bool dropped;
    Lines lines;  // the lines after the drop
  } cases[] = {
      // Unread keys the reader holds ("b", after the line "a"), and keys the
      // source has yet to hand out.
      {{"a\nb", ""}, true, {{"f", LF}, {"c", LF}, {"", END}}},
      {{"", "pw\n"}, true, {{"c", LF}, {"", END}}},
      {{"a\n", ""}, false, {{"f", LF}, {"c", LF}, {"", END}}},
      {{"", ""}, false, {{"c", LF}, {"", END}}},
  };
  for (const auto& c : cases) {
    g_typedAhead = c.typedAhead;
    g_typedAheadAsked = 0;
    std::FILE* file = FileOf("f\nc\n");
    CInputLines reader(file, NextTypedAhead);
    std::string line;
    // The first line: "a" where keys were typed ahead, else the file's "f".
    reader.ReadLine(line);
    EXPECT_EQ(reader.DropTypedAhead(), c.dropped) << c.typedAhead[0] << c.typedAhead[1];
    EXPECT_EQ(ReadRest(reader), c.lines) << c.typedAhead[0] << c.typedAhead[1];
    std::fclose(file);
  }
}

TEST(InputLinesDeathTest, CtrlCDropsTheLineBeingReadAndReadingGoesOn) {
  // In a process of its own, which catches SIGINT. The signal comes again
  // and again until the read, blocked on an empty pipe, has returned.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::WatchInterrupts(true);
        int fds[2];
        if (::pipe(fds) != 0) std::_Exit(2);
        if (::write(fds[1], "ab", 2) != 2) std::_Exit(2);
        std::FILE* file = ::fdopen(fds[0], "rb");
        CInputLines reader(file);
        std::atomic<bool> returned{false};
        const pthread_t readerThread = ::pthread_self();
        std::thread ticker([&] {
          while (!returned) {
            ::pthread_kill(readerThread, SIGINT);
            ::usleep(10000);
          }
        });
        std::string line;
        const LineEnd end = reader.ReadLine(line);
        returned = true;
        ticker.join();
        if (end != LineEnd::kInterrupted) std::_Exit(3);
        platform::ClearInterrupt();
        if (::write(fds[1], "cd\n", 3) != 3) std::_Exit(2);
        ::close(fds[1]);
        if (reader.ReadLine(line) != LF || line != "cd") std::_Exit(4);
        std::_Exit(reader.ReadLine(line) == END ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(InputLines, HandsOutTheKeysTypedAheadForAnotherReader) {
  g_typedAhead = {"a\nb", "c"};
  g_typedAheadAsked = 0;
  std::FILE* file = FileOf("f\n");
  CInputLines reader(file, NextTypedAhead);
  std::string line;
  ASSERT_EQ(reader.ReadLine(line), LF);
  EXPECT_EQ(line, "a");
  // The unread "b" first, then what the source hands out now.
  EXPECT_EQ(reader.TakeTypedAhead(), "bc");
  EXPECT_EQ(ReadRest(reader), (Lines{{"f", LF}, {"", END}}));
  std::fclose(file);
}

}  // namespace
