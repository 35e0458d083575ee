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

void CTranscriptLog::WriteLineWithoutCR(std::string_view text) {
  if (!IsWritable()) return;
  // The text can be a whole article: it is converted a block at a time (CR
  // left out, LF stored as CR LF) and each block goes to the stream in one
  // call, instead of two calls for every line.
  constexpr std::size_t kBlockBytes = 64 * 1024;
  std::string block;
  block.reserve(kBlockBytes + 1024);
  auto appendWithoutCR = [&block](std::string_view part) {
    for (std::size_t cr; (cr = part.find('\r')) != std::string_view::npos;) {
      block.append(part.substr(0, cr));
      part.remove_prefix(cr + 1);
    }
    block.append(part);
  };
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
    appendWithoutCR(text.substr(0, lf));
    block.append("\r\n");
    text.remove_prefix(lf + 1);
    if (block.size() >= kBlockBytes) {
      Write(block);
      block.clear();
    }
  }
  appendWithoutCR(text);
  Write(block);
  EndLine();
}
