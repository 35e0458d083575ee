// Which file a command line's argument names: the name given, or, while a
// typed line runs, the argument as it was typed; nested scopes, such as the
// lines of a script run from a typed line, restore the enclosing one.
#include "shell/file_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

class FileNames : public ::testing::Test {
 protected:
  FileNames() {
    for (const char* name : {"given", "typed", "in ner "}) m_files.Write(name, name);
  }

  // What the file that |name| names holds; "(none)" when none opens.
  static std::string Opened(const std::string& name) {
    std::FILE* file = OpenFileNamedBy(name, "rb");
    if (file == nullptr) return "(none)";
    char bytes[64];
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return std::string(bytes, n);
  }

  std::string Path(const std::string& name) const { return m_files.Path(name); }

  TempFolder m_files;
};

TEST_F(FileNames, WithoutATypedLineTheNameGivenIsOpened) {
  EXPECT_EQ(Opened(Path("given")), "given");
  EXPECT_EQ(Opened(Path("missing")), "(none)");
}

TEST_F(FileNames, WhileATypedLineRunsItsArgumentAsTypedIsOpened) {
  const struct {
    std::string typed;
    std::string holds;
  } cases[] = {
      {"log " + Path("typed"), "typed"},
      // Spaces after the word are no part of the name; inner and trailing
      // ones are.
      {"script    " + Path("typed"), "typed"},
      {"log " + Path("in ner "), "in ner "},
      // The typed name decides, even where the given one would open.
      {"log " + Path("missing"), "(none)"},
  };
  for (const auto& c : cases) {
    CTypedNames names(&c.typed);
    EXPECT_EQ(Opened(Path("given")), c.holds) << c.typed;
  }
  EXPECT_EQ(Opened(Path("given")), "given");
}

TEST_F(FileNames, ANestedScopeLastsUntilItEndsAndThenTheEnclosingOneHolds) {
  const std::string typed = "script " + Path("typed");
  CTypedNames outer(&typed);
  {
    // The lines of the script typed: their names are their own.
    CTypedNames scriptLines(nullptr);
    EXPECT_EQ(Opened(Path("given")), "given");
    {
      const std::string inner = "log " + Path("in ner ");
      CTypedNames again(&inner);
      EXPECT_EQ(Opened(Path("given")), "in ner ");
    }
    EXPECT_EQ(Opened(Path("given")), "given");
  }
  EXPECT_EQ(Opened(Path("given")), "typed");
}

}  // namespace
