// Command lines from standard input or a script file, read as DOS text:
// every CR is dropped and a Ctrl-Z byte ends the input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Lines hold at most this many bytes (a 512-byte buffer with its NUL).
constexpr std::size_t kMaxLineBytes = 511;

enum class LineEnd {
  kLineFeed,    // the line ended with its LF, which was consumed
  kEndOfInput,  // the input ended (end of file or Ctrl-Z), maybe after some bytes
  kTooLong,     // kMaxLineBytes were stored and the line goes on
  kReadError,   // reading failed
};

class CLineReader {
 public:
  // Bytes that come before the next bytes of the file: the keys typed ahead
  // at the terminal that the file reads, which another reader took.
  using TypedAhead = std::string (*)(std::FILE* file);

  // |typedAhead|, when given, is asked before each line, and what it returns
  // is read first.
  explicit CLineReader(std::FILE* file, TypedAhead typedAhead = nullptr)
      : m_file(file), m_typedAhead(typedAhead) {}

  // Reads the next line into |line|, without its LF and cut at a NUL byte,
  // as a C string would be.
  LineEnd ReadLine(std::string& line);

  // Discards the rest of an over-long line, up to and including its LF.
  void SkipRestOfLine();

 private:
  enum : int { kEnd = -1, kError = -2 };
  // The next byte of the text, CRs dropped; kEnd at the end or a Ctrl-Z.
  int NextByte();
  int NextFileByte();

  std::FILE* m_file;
  TypedAhead m_typedAhead;
  std::string m_ahead;  // bytes typed ahead, read before the file's
  std::size_t m_aheadRead = 0;
  bool m_ended = false;
  int m_pending = kEnd;
  bool m_hasPending = false;
};
