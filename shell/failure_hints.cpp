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
// the selected group: titles and searchtitle list nothing without one;
// title and article ask the server, which may have a group of its own.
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

CRefusalHint::CRefusalHint(std::string_view word) {
  if (!HintsShown()) return;
  if (Holds(kNeedConnection, word) && !g_nntp.IsConnected()) {
    m_hint = messages::kHintNotConnected;
  } else if (Holds(kNeedGroup, word) && g_nntp.GetCurrentGroup().GetName().empty()) {
    m_hint = messages::kHintNoGroup;
    m_serverSays = word == "title" || word == "article";
  }
}

void CRefusalHint::PrintIfRefused() const {
  if (m_hint == nullptr) return;
  if (m_serverSays && g_nntp.GetStatus().compare(0, 3, "412") != 0) return;
  PrintLine(m_hint);
}

void PrintConnectFailureHint() {
  if (g_nntp.GetStatus() != "Connect Error!") return;
  if (g_nntp.HostUnresolved()) {
    PrintHint(messages::kHintUnresolved);
  } else {
    PrintHint(g_nntp.ConnectStopped() ? messages::kHintConnectStopped : messages::kHintRefused);
  }
}
