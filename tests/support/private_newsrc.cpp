// Linked into every in-process test binary: the reader's newsrc file is one
// in a private folder, never the user's own, whatever a test logs on to.
// A test of the file's choice sets NEWSRC itself.
#include <cstdlib>
#include <string>

#include "temp_folder.h"

namespace {

struct PrivateNewsrc {
  PrivateNewsrc() { setenv("NEWSRC", folder.Path("newsrc").c_str(), 1); }
  TempFolder folder;
};

const PrivateNewsrc g_privateNewsrc;

}  // namespace
