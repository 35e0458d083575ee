// Fuzz target: a newsrc file's text. What parses is written back byte for
// byte as it came; marks added to it are found again after the written file
// is read once more.
#include "shell/newsrc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t badLine = 0;
  auto file = newsrc::File::Parse(text, badLine);
  if (!file) {
    if (badLine == 0 && size <= newsrc::File::kMaxFileBytes) std::abort();
    return 0;
  }
  if (file->Format() != text) std::abort();

  // Marks from the input's own bytes, in a group it has and in a new one.
  const newsrc::ReadSet::Number first = size > 0 ? data[0] : 0;
  const newsrc::ReadSet::Number last = first + (size > 1 ? data[1] * 1000 : 0);
  const auto subscribed = file->Subscribed();
  const std::string group = subscribed.empty() ? "fuzz.group" : subscribed.front();
  newsrc::Changes changes;
  changes.Mark(group, first, last);
  changes.Mark("fuzz.new", last, last);
  changes.Subscribe("fuzz.sub", size % 2 == 0);
  file->Apply(changes);
  const std::string written = file->Format();
  auto again = newsrc::File::Parse(written, badLine);
  if (!again || again->Format() != written) std::abort();
  const newsrc::File::GroupState* state = again->Find(group);
  if (state == nullptr || state->read.CountIn(first, last) != last - first + 1) std::abort();
  if (!again->Find("fuzz.new")->read.Contains(last)) std::abort();
  return 0;
}
