// title, titles and searchtitle.
#include <cstdint>

#include "../nntp/number.h"
#include "../view/text.h"
#include "commands.h"
#include "escape_key.h"
#include "globals.h"
#include "messages.h"
#include "output.h"
#include "reading_view.h"

namespace {

// The subject that the last fetch gave, as the reading view shows it.
std::string ShownSubject() {
  return view::RenderSubject(g_nntp.GetStatus() + g_nntp.GetSubjectFolds());
}

// Lists the articles from..last of the current group, printing "number
// subject" for each subject that |wanted| accepts, and polls Esc after every
// article. Outside the reading view |wanted| is given the subject as
// received; in it, the subject as shown, and the line shows that. The walk
// is done in 64 bits so that a last number of 2147483647 ends it instead of
// wrapping around.
template <typename Wanted>
void ListTitles(std::int64_t from, std::int64_t last, Wanted wanted) {
  const bool shown = ReadingViewOn();
  g_nntp.Titles(from, last, [&wanted, shown](int number, bool fetched) {
    if (fetched && shown) {
      const std::string subject = ShownSubject();
      if (wanted(subject)) PrintRenderedLine(std::to_string(number) + ' ' + subject);
    } else if (fetched && wanted(g_nntp.GetStatus())) {
      PrintLine(std::to_string(number) + ' ' + g_nntp.GetStatus());
    }
    if (EscapeKeyDown()) {
      PrintLine(messages::kBreak);
      return false;
    }
    return true;
  });
}

}  // namespace

void RunTitle(const std::string& number) {
  const bool fetched = g_nntp.Title(ToNumber(number));
  if (fetched && ReadingViewOn()) {
    PrintRenderedLine(ShownSubject());
    return;
  }
  PrintLine(g_nntp.GetStatus());
}

void RunTitles(const std::string& start) {
  CNNTP::CGroup group = g_nntp.GetCurrentGroup();
  std::int64_t from = start.empty() ? -1 : ToNumber(start);
  if (from < group.GetFirst()) from = group.GetFirst();
  ListTitles(from, group.GetLast(), [](const std::string&) { return true; });
}

// In the reading view the keyword, typed as code page 932, is compared in
// Unicode with the subject as shown, so that it finds a subject whatever its
// encoding; outside it, byte for byte with the subject as received.
void RunSearchTitle(const std::string& keyword) {
  CNNTP::CGroup group = g_nntp.GetCurrentGroup();
  const std::string wanted = ReadingViewOn() ? view::RenderReaderText(keyword) : keyword;
  ListTitles(group.GetFirst(), group.GetLast(), [&wanted](const std::string& subject) {
    return subject.find(wanted) != std::string::npos;
  });
}
