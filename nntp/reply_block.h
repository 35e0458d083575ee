// The multi-line block that follows the status line of some replies (RFC
// 3977, 3.1.1): its bytes as received, where each of its lines starts, and
// whether its closing "." line came. The framing rule lives here: a block
// ends at a line that is only ".", and the server puts a period before each
// line of the content that begins with one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whether |line|, without its line end, is the "." line that closes a block.
inline bool IsClosingLine(std::string_view line) { return line.size() == 1 && line[0] == '.'; }

// Takes |line|, a line of a block without its line end, as a line of the
// content: false for the closing line; else true, with the period that the
// server put before a line that begins with one removed.
bool TakeContentLine(std::string_view& line);

// |text| (lines ending in CR LF) framed as a block that goes to the server:
// a period before every line that begins with one, and the closing line.
std::string FramedBlock(std::string_view text);

class ReplyBlock {
 public:
  ReplyBlock() = default;
  ReplyBlock(const ReplyBlock&) = delete;
  ReplyBlock& operator=(const ReplyBlock&) = delete;

  // The lines as they came, dot-stuffing and the closing line included,
  // each with CR LF after it: a line that came with a bare LF is given CR
  // LF. A line cut off by the end of the stream is not kept.
  const std::string& Bytes() const { return m_bytes; }
  // Where the lines of the content end in Bytes(): at the closing line, or
  // at the end of the bytes when none came. The first line starts at 0 and
  // each next one where the one before it ends, after its CR LF, so that
  // the bytes say where every line starts and no index of them is kept: a
  // huge article costs no memory beyond its own bytes.
  std::size_t ContentEnd() const { return m_contentEnd; }
  // The line of the content that starts at |at| (0, or where one before it
  // ended; below ContentEnd()): its stuffed period and its line end (the CR
  // LF, whatever CR came before it kept) removed. |next| is where the line
  // after it starts.
  std::string_view LineAt(std::size_t at, std::size_t& next) const;
  // The first line's start at least |most| bytes after |at| (a line's
  // start); |to| when that is sooner, or when |most| is 0.
  std::size_t LinesEndPast(std::size_t at, std::size_t most, std::size_t to) const;
  // Where the first line from |at| on, before |to|, begins that the server
  // stuffed with a period; |to| when none does. The lines before it are the
  // content as it lies in the bytes.
  std::size_t StuffedLineFrom(std::size_t at, std::size_t to) const;
  // Whether the closing line came.
  bool Complete() const { return m_complete; }
  // Whether a block was read into it since it was cleared, whole or not:
  // false when its reply had none (a refusal) or none was read.
  bool Received() const { return m_received; }

  // Forgets the block; the room stays for the next one.
  void Clear();

  // For the reader that fills the block (ServerConnection): the bytes grow
  // by the status text's rule (status_text.h).
  // A block is being read into it.
  void Receive() { m_received = true; }
  // Appends |size| bytes at |data| and, when |crlf|, a CR LF after them.
  void Append(const char* data, std::size_t size, bool crlf = false);
  // The closing line begins at |offset|: the content ends there.
  void Close(std::size_t offset);
  // Drops the bytes from |offset| on (a line cut off by the stream's end).
  void Cut(std::size_t offset);

 private:
  std::string m_bytes;
  std::size_t m_contentEnd = 0;
  bool m_complete = false;
  bool m_received = false;
};
