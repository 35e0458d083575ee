// Fuzz target: the replies of the subject listing and the compressed stream.
// The first byte picks the form; the rest is, line by line, an HDR, XHDR,
// OVER or XOVER reply's block, whose every line taken must belong to a rising
// article number within the range and give a subject that is part of the
// line; the subject as the view shows it holds no TAB, CR or LF. The same
// bytes are then inflated as a compressed stream from the server, in pieces
// and into buffers of the sizes that the input's first bytes choose: it must
// end (in order or failed), never hang or read beyond its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "nntp/subject_lines.h"
#include "platform/deflate_transport.h"
#include "tests/support/test_transport.h"

namespace {

constexpr std::int64_t kLast = 2147483647;

void CheckLines(SubjectForm form, std::string_view block) {
  std::int64_t after = 0;
  while (!block.empty()) {
    const std::size_t lf = block.find('\n');
    std::string_view line = block.substr(0, lf);
    block = lf == std::string_view::npos ? std::string_view() : block.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    SubjectLine parsed;
    if (!ParseSubjectLine(form, line, after, kLast, parsed)) continue;
    if (parsed.number <= after || parsed.number > kLast) std::abort();
    const char* begin = parsed.subject.data();
    if (!parsed.subject.empty() &&
        (begin < line.data() || begin + parsed.subject.size() > line.data() + line.size())) {
      std::abort();
    }
    if (parsed.subject.find('\r') != std::string_view::npos) std::abort();
    if ((form == SubjectForm::kOver || form == SubjectForm::kXover) &&
        parsed.subject.find('\t') != std::string_view::npos) {
      std::abort();
    }
    const std::string shown = ViewSubjectText(parsed.subject);
    if (shown.find_first_of("\t\r\n") != std::string::npos) std::abort();
    if (!shown.empty() && (shown[0] != ' ' || shown.size() < 2 || shown[1] == ' ')) std::abort();
    after = parsed.number;
  }
}

void CheckInflate(std::string_view bytes, std::size_t piece, std::size_t buffer) {
  auto owned = std::make_unique<TestTransport>();
  TestTransport* inner = owned.get();
  std::unique_ptr<platform::DeflateTransport> transport =
      platform::DeflateTransport::Make(std::move(owned), bytes.substr(0, piece));
  if (transport == nullptr) std::abort();
  inner->Deliver(std::string(bytes.substr(std::min(piece, bytes.size()))), piece);
  std::string out(buffer, '\0');
  // Each receive takes input or gives output: the input bounds the calls,
  // together with what deflate can make of it (at most 1032 bytes a byte).
  const std::size_t most = (bytes.size() + 2) * (1032 / buffer + 2) + 16;
  for (std::size_t calls = 0;; ++calls) {
    if (calls > most) std::abort();
    const platform::IoResult got = transport->Receive(&out[0], buffer);
    if (got.status == platform::IoStatus::kDone) {
      if (got.bytes == 0 || got.bytes > buffer) std::abort();
      continue;
    }
    if (got.status == platform::IoStatus::kWouldBlock) std::abort();
    // The transport beneath only ends in order: a failure is the stream's.
    if (got.status == platform::IoStatus::kFailed && !transport->Broken()) std::abort();
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const SubjectForm form = static_cast<SubjectForm>(data[0] % 4);
  CheckLines(form, input.substr(1));
  const std::size_t piece = 1 + data[0] % 7;
  const std::size_t buffer = size > 1 ? 1 + data[1] % 64 : 1;
  CheckInflate(input.substr(1), piece, buffer);
  return 0;
}
