// The user's input, line by line: command lines and answers typed at the
// terminal or read from a script file (not the server's lines, which
// nntp/server_connection reads). Read as DOS text: every CR is dropped and
// a Ctrl-Z byte ends the input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Lines hold at most this many bytes (a 512-byte buffer with its NUL).
constexpr std::size_t kMaxLineBytes = 511;

enum class LineEnd {
  kLineFeed,     // the line ended with its LF, which was consumed
  kEndOfInput,   // the input ended (end of file or Ctrl-Z), maybe after some bytes
  kTooLong,      // kMaxLineBytes were stored and the line goes on
  kReadError,    // reading failed
  kInterrupted,  // Ctrl-C broke the read: the line typed so far is dropped
};

class CInputLines {
 public:
  // Reads |file| from where it stands; with |length| at least 0, only that
  // many bytes of it: the input ends there, whatever follows.
  explicit CInputLines(std::FILE* file, long length = -1) : m_file(file), m_left(length) {}

  // Bytes that come before the next bytes of the file: the keys typed ahead
  // at the terminal that the file reads, which another reader took.
  using TypedAhead = std::string (*)(std::FILE* file);

  // |typedAhead|, when given, is asked before each line, and what it returns
  // is read first.
  CInputLines(std::FILE* file, TypedAhead typedAhead)
      : m_file(file), m_left(-1), m_typedAhead(typedAhead) {}

  // Reads the next line into |line|, without its LF and cut at a NUL byte,
  // as a C string would be.
  LineEnd ReadLine(std::string& line);

  // Discards the rest of an over-long line, up to and including its LF.
  void SkipRestOfLine();

  // Throws away, overwritten, the keys typed ahead that were to be read
  // before the next bytes of the file (those of |typedAhead| among them);
  // true when there were any. For the password's question: what was typed
  // before it was shown is not the answer.
  bool DropTypedAhead();

  // Hands out the keys typed ahead that were to be read before the next
  // bytes of the file (those of |typedAhead| among them), for a reader of
  // the terminal's lines of its own (the line editor).
  std::string TakeTypedAhead();

  // Reads the rest of the input into memory now: the next lines come from
  // there, whatever becomes of the file afterwards.
  void HoldRest();

 private:
  enum : int { kEnd = -1, kError = -2, kInterrupted = -3 };
  // The next byte of the text, CRs dropped; kEnd at the end or a Ctrl-Z,
  // kInterrupted when Ctrl-C broke the read.
  int NextByte();
  int NextFileByte();

  // The next byte of the input as it is stored; EOF at its end.
  int NextStoredByte();

  std::FILE* m_file;
  long m_left;         // bytes of the file still to be read; below 0: all
  std::string m_held;  // the rest of the input, once held
  std::string_view m_heldLeft;
  bool m_holding = false;
  TypedAhead m_typedAhead = nullptr;
  std::string m_ahead;  // bytes typed ahead, read before the file's
  std::size_t m_aheadRead = 0;
  bool m_ended = false;
  int m_pending = kEnd;
  bool m_hasPending = false;
};
