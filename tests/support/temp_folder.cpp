/*
 * Makes a uniquely named folder under TMPDIR, or under /tmp when that is unset or empty, and
 * aborts the test binary when the folder or a file cannot be written.
 */
#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TempFolder::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tessavar-test-XXXXXX";
  // mkdtemp fills in the X's in place, so it needs the string's own buffer.
  if (mkdtemp(&pattern[0]) == nullptr) {
    std::perror("temp folder: mkdtemp");
    std::abort();
  }
  m_name = pattern;
}

TempFolder::~TempFolder() {
  // With an error_code, a failed removal does not throw from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_name, ignored);
}

void TempFolder::Write(const std::string& file, const std::string& bytes) const {
  std::FILE* f = std::fopen(Path(file).c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::perror("temp folder: write");
    std::abort();
  }
  std::fclose(f);
}

std::string TempFolder::Read(const std::string& file) const {
  std::FILE* f = std::fopen(Path(file).c_str(), "rb");
  if (f == nullptr) return "(none)";
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}
