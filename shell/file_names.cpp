#include "file_names.h"

#include "../platform/console.h"
#include "../platform/platform.h"
#include "interpreter.h"

namespace {

const std::string* g_typed = nullptr;

}  // namespace

CTypedNames::CTypedNames(const std::string* typed) : m_enclosing(g_typed) { g_typed = typed; }

CTypedNames::~CTypedNames() { g_typed = m_enclosing; }

std::FILE* OpenFileNamedBy(const std::string& name, const char* mode) {
  if (g_typed == nullptr) return platform::OpenNamedFile(name, mode);
  // The argument as typed: the word and the spaces after it are ASCII, the
  // same bytes in both forms of the line.
  return platform::OpenTypedName(SplitCommandLine(*g_typed).argument, mode);
}
