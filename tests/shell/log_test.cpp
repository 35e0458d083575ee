// The CR-free copy of a whole article in the transcript log, which the log
// writes as it stands where the lines allow it and converts elsewhere: the
// bytes must be those of a line at a time.
#include "shell/log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/same_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

class TranscriptLog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_log.Open(m_path)); }
  void TearDown() override { m_log.Close(); }

  std::string Written() {
    m_log.Close();
    return m_files.Read("t.log");
  }

  TempFolder m_files;
  const std::string m_path = m_files.Path("t.log");
  CTranscriptLog m_log;
};

// The log's form of |text| written without CR: every CR left out, every LF
// stored as CR LF, one CR LF at the end.
std::string WithoutCR(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\r\n";
    else if (c != '\r')
      out += c;
  }
  return out + "\r\n";
}

// An article as the client stores it: lines of 70 bytes and CR LF, a CR
// inside some, then a last line that brings the CR-free form (CR LF counted
// as LF plus the CR it becomes) to exactly |size| bytes.
std::string Article(std::size_t size) {
  std::string text;
  std::size_t converted = 0;
  for (int n = 0; converted + 72 + 10 <= size; ++n) {
    std::string line(70, static_cast<char>('a' + n % 26));
    if (n % 7 == 0) line[35] = '\r';
    text += line + "\r\n";
    converted += (n % 7 == 0 ? 69 : 70) + 2;
  }
  text += std::string(size - converted - 2, 'z') + "\r\n";
  return text;
}

TEST_F(TranscriptLog, AnArticleOfAnyLengthIsStoredOnceWithoutCR) {
  // Around the size of the log's pieces.
  constexpr std::size_t kBlock = kLogPieceBytes;
  for (std::size_t size : {kBlock - 1, kBlock, kBlock + 1, 5 * kBlock + 333}) {
    ASSERT_TRUE(m_log.Open(m_path));
    const std::string article = Article(size);
    ASSERT_EQ(WithoutCR(article).size(), size + 2);
    m_log.WriteLineWithoutCR(article);
    EXPECT_TRUE(m_log.IsWritable());
    const std::string written = Written();
    EXPECT_EQ(written.size(), size + 2) << size;
    EXPECT_TRUE(SameBytes(written, WithoutCR(article))) << size;
  }
  // One line longer than a block, and text that does not end with LF.
  const std::string longLine = std::string(3 * kBlock + 5, 'q') + "\r\nend";
  ASSERT_TRUE(m_log.Open(m_path));
  m_log.WriteLineWithoutCR(longLine);
  EXPECT_TRUE(SameBytes(Written(), WithoutCR(longLine)));
}

TEST_F(TranscriptLog, LinesThatCannotStandAsTheyAreAreConvertedAmongThoseThatCan) {
  // Each case mixes lines that go out as they stand (CR LF, no other CR)
  // with lines that do not: a bare LF, CR CR LF, a CR inside, an empty line
  // of either kind, a last line without LF, with and without a CR.
  for (const std::string text :
       {"a\r\nb\nc\r\n", "a\r\r\nb\r\n", "a\rb\r\nc\r\n", "\r\n\n\r\n", "\n", "\r\n", "a\r\nb",
        "a\r\nb\r", "\r", "", "x\r\n.\r\n", "x\n.\n", "\r\r\r\n\r\n"}) {
    ASSERT_TRUE(m_log.Open(m_path));
    m_log.WriteLineWithoutCR(text);
    EXPECT_TRUE(SameBytes(Written(), WithoutCR(text))) << testing::PrintToString(text);
  }
}

TEST_F(TranscriptLog, AnOddLineEndNearTheEdgeOfAPieceIsConvertedThere) {
  // A text of lines that go as they stand, with one odd byte sequence put
  // so that it ends just before, at, or just after the end of the first
  // piece: a bare LF, a lone CR, CR CR LF, and the CR LF of a regular line
  // on either side of the edge.
  constexpr std::size_t kEdge = kLogPieceBytes;
  for (const std::string odd : {"\n", "\r", "\r\r\n", "\r\n"}) {
    for (std::size_t end = kEdge - 2; end <= kEdge + 2; ++end) {
      std::string text;
      while (text.size() + 80 < end)
        text += std::string(70, static_cast<char>('a' + text.size() % 26)) + "\r\n";
      text += std::string(end - odd.size() - text.size(), 'm') + odd;
      for (int n = 0; n < 40; ++n) text += std::string(70, 'p') + "\r\n";
      ASSERT_EQ(text.find(odd, end - odd.size()), end - odd.size());
      ASSERT_TRUE(m_log.Open(m_path));
      m_log.WriteLineWithoutCR(text);
      EXPECT_TRUE(SameBytes(Written(), WithoutCR(text)))
          << testing::PrintToString(odd) << " ending at " << end;
    }
  }
}

}  // namespace
