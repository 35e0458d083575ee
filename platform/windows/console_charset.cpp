// The console's code page on Windows.
#include "../console.h"
#include "../console_charset.h"
#include "../platform.h"

namespace platform {

bool WriteForReader(std::string_view, std::string_view, WriteBytes) { return false; }

bool TypedLineToShiftJis(std::string&) { return true; }

std::FILE* OpenNamedFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

}  // namespace platform
