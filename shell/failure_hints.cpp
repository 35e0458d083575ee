#include "failure_hints.h"

#include <algorithm>
#include <iterator>

#include "../platform/console.h"
#include "globals.h"
#include "messages.h"
#include "output.h"
#include "reading_view.h"

namespace {

// The commands that a server must answer, and those of them that act on
// the selected group.
constexpr std::string_view kNeedConnection[] = {"list",    "group",       "title", "titles",
                                                "article", "searchtitle", "quit"};
constexpr std::string_view kNeedGroup[] = {"title", "titles", "article", "searchtitle"};

template <typename Words>
bool Holds(const Words& words, std::string_view word) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

}  // namespace

bool HintsShown() { return ReadingViewOn() && platform::StandardOutputIsConsole(); }

void PrintHint(const char* hint) {
  if (HintsShown()) PrintLine(hint);
}

const char* RefusalHint(std::string_view word) {
  if (Holds(kNeedConnection, word) && !g_nntp.IsConnected()) return messages::kHintNotConnected;
  if (Holds(kNeedGroup, word) && g_nntp.GetCurrentGroup().GetName().empty())
    return messages::kHintNoGroup;
  return nullptr;
}

void PrintConnectFailureHint() {
  if (g_nntp.GetStatus() != "Connect Error!") return;
  PrintHint(g_nntp.HostUnresolved() ? messages::kHintUnresolved : messages::kHintRefused);
}
