#include "log.h"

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

void CTranscriptLog::WriteLineWithoutCR(std::string_view text) {
  if (!IsWritable()) return;
  // A line that ends in CR LF and holds no other CR is its own CR-free form
  // in the log, where each LF is stored as CR LF. Runs of such lines go to
  // the stream as they stand, without a copy, in pieces of about
  // kLogPieceBytes: systems take a file write of many megabytes at once
  // markedly slower than the same bytes in such pieces. Only the other
  // lines are converted on the way.
  std::size_t unwritten = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (at - unwritten >= kLogPieceBytes) {
      Write(text.substr(unwritten, at - unwritten));
      unwritten = at;
    }
    const std::size_t lf = text.find('\n', at);
    const bool ended = lf != std::string_view::npos;
    const std::size_t next = ended ? lf + 1 : text.size();
    const std::string_view content = text.substr(at, next - at - (ended ? 1 : 0));
    const bool asItStands = ended && !content.empty() && content.find('\r') == content.size() - 1;
    if (!asItStands) {
      Write(text.substr(unwritten, at - unwritten));
      WriteWithoutCR(content);
      if (ended) Write("\r\n");
      unwritten = next;
    }
    at = next;
  }
  Write(text.substr(unwritten));
  EndLine();
}
