// The transcript log: a DOS text file that receives a copy of what the
// console shows.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The log receives a long text in writes of about this many bytes.
constexpr std::size_t kLogPieceBytes = 64 * 1024;

class CTranscriptLog {
 public:
  CTranscriptLog() = default;
  CTranscriptLog(const CTranscriptLog&) = delete;
  CTranscriptLog& operator=(const CTranscriptLog&) = delete;
  ~CTranscriptLog() { Close(); }

  // Creates or empties the file; a successful open starts in good state.
  bool Open(const std::string& path);
  void Close();

  bool IsOpen() const { return m_file != nullptr; }
  // Open and in good state: the one condition for writing anything.
  bool IsWritable() const { return m_file != nullptr && !m_failed; }
  // The open file, or nullptr.
  std::FILE* Stream() const { return m_file; }

  // Writes text and an end of line, each LF stored as CR LF, and flushes.
  // A failed write puts the log into its error state for good.
  void WriteLine(std::string_view text);
  // The same, with every CR of text left out.
  void WriteLineWithoutCR(std::string_view text);

 private:
  void Write(std::string_view bytes);
  void WriteConvertingLineFeeds(std::string_view text);
  void WriteWithoutCR(std::string_view text);
  // Writes the lines of |text| that begin in [at, end) without their CRs,
  // each LF as CR LF; returns where the line after them begins.
  std::size_t WriteLinesWithoutCR(std::string_view text, std::size_t at, std::size_t end);
  void EndLine();

  std::FILE* m_file = nullptr;
  bool m_failed = false;
};
