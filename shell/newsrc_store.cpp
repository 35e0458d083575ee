#include "newsrc_store.h"

#include <cstdlib>
#include <optional>

#include "../platform/ascii.h"
#include "../platform/replace_file.h"
#include "messages.h"
#include "output.h"

namespace {

#ifdef _WIN32
const char kHomeVariable[] = "USERPROFILE";
const char kSeparator = '\\';
#else
const char kHomeVariable[] = "HOME";
const char kSeparator = '/';
#endif

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// One session's file: where it is, what it holds as far as this session
// knows, and the changes it has not written yet.
struct Session {
  enum class State { kNone, kRefused, kOpen } state = State::kNone;
  std::string path;
  newsrc::File file;
  newsrc::Changes unsaved;
  // A failed save has been reported, and no mark has been made since: the
  // next failure is not reported again.
  bool failureShown = false;
};

Session g_session;

// Reads and parses |path| into |file|; false, with the reason printed, when
// it cannot be used. A missing file is an empty one.
bool ReadNewsrc(const std::string& path, newsrc::File& file, bool say = true) {
  std::string text;
  switch (platform::ReadWholeFile(path, newsrc::File::kMaxFileBytes, text)) {
    case platform::ReadResult::kMissing:
      file = newsrc::File();
      return true;
    case platform::ReadResult::kRead:
      break;
    case platform::ReadResult::kFailed:
    case platform::ReadResult::kTooLarge:
      if (say) PrintLine(messages::kNewsrcUnreadable + path);
      return false;
  }
  std::size_t badLine = 0;
  std::optional<newsrc::File> parsed = newsrc::File::Parse(text, badLine);
  if (!parsed) {
    if (say) PrintLine(messages::kNewsrcBadLine + path + ":" + std::to_string(badLine));
    return false;
  }
  file = std::move(*parsed);
  return true;
}

}  // namespace

std::string NewsrcHostPart(const std::string& host) {
  std::string part;
  for (char c : host) {
    const char lower = platform::AsciiToLower(c);
    const bool kept = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') ||
                      lower == '-' || (lower == '.' && (part.empty() || part.back() != '.'));
    part += kept ? lower : '_';
  }
  return part;
}

std::string NewsrcPath(const std::string& host) {
  const std::string named = Environment("NEWSRC");
  if (!named.empty()) return named;
  const std::string home = Environment(kHomeVariable);
  if (home.empty()) return "";
  return home + kSeparator + ".newsrc-" + NewsrcHostPart(host);
}

void OpenNewsrc(const std::string& host) {
  SaveNewsrc();
  g_session = Session();
  g_session.path = NewsrcPath(host);
  if (g_session.path.empty()) return;
  g_session.state =
      ReadNewsrc(g_session.path, g_session.file) ? Session::State::kOpen : Session::State::kRefused;
}

void SaveNewsrc() {
  if (g_session.state != Session::State::kOpen || g_session.unsaved.Empty()) return;
  platform::FileLock lock(g_session.path + ".lock");
  // The file as it is now, another reader's marks included, with ours.
  newsrc::File now;
  bool saved = ReadNewsrc(g_session.path, now, false);
  if (saved) {
    now.Apply(g_session.unsaved);
    saved = platform::ReplaceWholeFile(g_session.path, now.Format());
  }
  if (!saved) {
    if (!g_session.failureShown) PrintLine(messages::kNewsrcNotSaved + g_session.path);
    g_session.failureShown = true;
    return;
  }
  g_session.failureShown = false;
  g_session.file = std::move(now);
  g_session.unsaved.Clear();
}

void CloseNewsrc() { g_session = Session(); }

bool NewsrcInUse() { return g_session.state == Session::State::kOpen; }

const newsrc::ReadSet* ReadArticles(const std::string& group) {
  if (!NewsrcInUse()) return nullptr;
  const newsrc::File::GroupState* state = g_session.file.Find(group);
  return state != nullptr ? &state->read : nullptr;
}

bool IsRead(const std::string& group, std::int64_t number) {
  const newsrc::ReadSet* read = ReadArticles(group);
  return read != nullptr && read->Contains(number);
}

void MarkRead(const std::string& group, std::int64_t first, std::int64_t last) {
  if (!NewsrcInUse() || group.empty() || first > last) return;
  const newsrc::ReadSet* read = ReadArticles(group);
  if (read != nullptr && read->CountIn(first, last) == last - first + 1) return;
  newsrc::Changes change;
  change.Mark(group, first, last);
  g_session.file.Apply(change);
  g_session.unsaved.Mark(group, first, last);
  g_session.failureShown = false;
}

void SetSubscribed(const std::string& group, bool subscribed) {
  if (!NewsrcInUse()) return;
  const newsrc::File::GroupState* state = g_session.file.Find(group);
  if (state != nullptr && state->subscribed == subscribed) return;
  newsrc::Changes change;
  change.Subscribe(group, subscribed);
  g_session.file.Apply(change);
  g_session.unsaved.Subscribe(group, subscribed);
  g_session.failureShown = false;
}

std::vector<std::string> SubscribedGroups() {
  return NewsrcInUse() ? g_session.file.Subscribed() : std::vector<std::string>();
}
