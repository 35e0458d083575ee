// Test helper for the Windows build: an editor that edits a draft as a
// person would, for post at the console.
//
//   stand_in_editor DRAFT
//
// Copies DRAFT as it was given to draft-seen.txt in the current folder,
// then writes the bytes of subject.txt after the draft's empty "Subject: "
// and the bytes of body.txt as the body, after the draft's first empty
// line. The bytes are the draft's own (code page 932 at such a console).
#include <cstdio>
#include <string>

namespace {

bool Read(const char* path, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, got);
  std::fclose(file);
  return true;
}

bool Write(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  std::string draft, subject, body;
  if (argc != 2 || !Read(argv[1], draft) || !Read("subject.txt", subject) ||
      !Read("body.txt", body) || !Write("draft-seen.txt", draft))
    return 2;
  const std::size_t subjectEnd = draft.find("Subject: ") + 9;
  const std::size_t headEnd = draft.find("\n\n");
  if (subjectEnd < 9 || headEnd == std::string::npos) return 3;
  std::string edited =
      draft.substr(0, subjectEnd) + subject + draft.substr(subjectEnd, headEnd + 2 - subjectEnd);
  edited += body;
  return Write(argv[1], edited) ? 0 : 4;
}
