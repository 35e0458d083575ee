#include "log.h"

#include <algorithm>

#include "file_names.h"

bool CTranscriptLog::Open(const std::string& path) {
  Close();
  m_failed = false;
  m_file = OpenFileNamedBy(path, "wb");
  return m_file != nullptr;
}

void CTranscriptLog::Close() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

void CTranscriptLog::Write(std::string_view bytes) {
  if (m_failed || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_failed = true;
}

void CTranscriptLog::WriteConvertingLineFeeds(std::string_view text) {
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
    Write(text.substr(0, lf));
    Write("\r\n");
    text.remove_prefix(lf + 1);
  }
  Write(text);
}

void CTranscriptLog::EndLine() {
  Write("\r\n");
  if (!m_failed && std::fflush(m_file) != 0) m_failed = true;
}

void CTranscriptLog::WriteLine(std::string_view text) {
  if (!IsWritable()) return;
  WriteConvertingLineFeeds(text);
  EndLine();
}

void CTranscriptLog::WriteWithoutCR(std::string_view text) {
  for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos;) {
    Write(text.substr(0, cr));
    text.remove_prefix(cr + 1);
  }
  Write(text);
}

namespace {

// Whether every CR of text[begin, end) is followed by an LF, and every LF
// in it preceded by a CR, the pairs across both ends included: such bytes
// are their own form in the log, which drops each CR and stores each LF as
// CR LF. The test looks at all the bytes, in blocks of a fixed size that
// the compiler turns into vector compares, not at one line after another:
// an article's lines are short, and a search per line costs more than the
// bytes do.
bool IsOwnLogForm(std::string_view text, std::size_t begin, std::size_t end) {
  const char* const t = text.data();
  auto mismatched = [&](std::size_t i) {  // the pair at i, i + 1
    const bool cr = t[i] == '\r';
    const bool lf = i + 1 < text.size() && t[i + 1] == '\n';
    return cr != lf;
  };
  if (begin == end) return true;
  if (begin == 0 ? t[0] == '\n' : mismatched(begin - 1)) return false;
  constexpr std::size_t kBlock = 64;
  std::size_t i = begin;
  for (; i + kBlock + 1 <= end; i += kBlock) {
    unsigned char bad = 0;
    for (std::size_t j = 0; j < kBlock; ++j) {
      bad |= static_cast<unsigned char>((t[i + j] == '\r') ^ (t[i + j + 1] == '\n'));
    }
    if (bad != 0) return false;
  }
  for (; i < end; ++i) {
    if (mismatched(i)) return false;
  }
  return true;
}

}  // namespace

std::size_t CTranscriptLog::WriteLinesWithoutCR(std::string_view text, std::size_t at,
                                                std::size_t end) {
  while (at < end) {
    const std::size_t lf = text.find('\n', at);
    const bool ended = lf != std::string_view::npos;
    const std::size_t next = ended ? lf + 1 : text.size();
    WriteWithoutCR(text.substr(at, next - at - (ended ? 1 : 0)));
    if (ended) Write("\r\n");
    at = next;
  }
  return at;
}

void CTranscriptLog::WriteLineWithoutCR(std::string_view text) {
  if (!IsWritable()) return;
  // The text goes to the stream in pieces of kLogPieceBytes: systems take a
  // file write of many megabytes at once markedly slower than the same bytes
  // in such pieces. A piece that is its own log form (the lines of an
  // article, each ending in CR LF with no other CR) goes as it stands,
  // without a copy; the lines of any other piece are written one by one
  // without their CRs. A piece can begin inside a line: the part of that
  // line before it held no CR (a CR there would have had its LF after it),
  // so it was its own form too.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.size(), at + kLogPieceBytes);
    // A piece ends after an LF, never between it and its CR.
    if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') ++end;
    if (IsOwnLogForm(text, at, end)) {
      Write(text.substr(at, end - at));
      at = end;
    } else {
      at = WriteLinesWithoutCR(text, at, end);
    }
  }
  EndLine();
}
