#include "pager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../platform/console.h"
#include "../platform/screen.h"
#include "../platform/terminal_input.h"
#include "../view/display_width.h"
#include "../view/text.h"
#include "messages.h"
#include "reading_view.h"

void CPageRoom::NewScreen(int screenRows) {
  m_left = screenRows > 1 ? static_cast<std::size_t>(screenRows - 1) : 1;
  m_fresh = true;
}

void CPageRoom::OneMoreLine() {
  m_left = 0;
  m_fresh = true;
}

bool CPageRoom::Take(std::size_t rows) {
  if (m_fresh) {
    m_fresh = false;
    m_left = rows < m_left ? m_left - rows : 0;
    return true;
  }
  if (rows > m_left) return false;
  m_left -= rows;
  return true;
}

namespace {

// Decided at start: whether commands typed at the prompt are paged.
bool g_pagerOn = false;

// The command paged now.
struct Page {
  bool paging = false;
  bool ended = false;
  platform::ScreenSize screen = {0, 0};
  CPageRoom room;
};
Page g_page;

bool VariableTurnsItOff() {
  const char* value = std::getenv("TESSAVAR_PAGER");
  return value != nullptr && (std::strcmp(value, "off") == 0 || std::strcmp(value, "0") == 0);
}

// The size of now, or the last one known when it cannot be read.
void ReadScreenSize() {
  platform::ScreenSize size;
  if (platform::StandardOutputScreenSize(size)) g_page.screen = size;
}

// The question, cut to what fits in one row short of the screen's width:
// a question that wrapped would push the page up a row, and the erase after
// the answer would leave its first part.
std::string_view Question() {
  static const std::string question = view::RenderReaderText(messages::kPagerPrompt);
  const std::string_view whole = question;
  return whole.substr(0, view::PrefixFitting(whole, g_page.screen.columns - 1));
}

// Asks, and takes the answer; false when the output has ended. The size is
// read again after each answer, so that the next page fits a window resized
// meanwhile.
bool Ask() {
  platform::WriteUnicode(Question());
  const platform::PagerKey key = platform::ReadPagerKey();
  platform::ClearCurrentRow();
  ReadScreenSize();
  switch (key) {
    case platform::PagerKey::kNextScreen:
      g_page.room.NewScreen(g_page.screen.rows);
      return true;
    case platform::PagerKey::kNextLine:
      g_page.room.OneMoreLine();
      return true;
    case platform::PagerKey::kEnd:
      g_page.ended = true;
      return false;
    case platform::PagerKey::kNoKeyboard:
      break;
  }
  // No one can answer: the rest goes out as it comes.
  g_page.paging = false;
  return true;
}

// Whether a line of |rows| goes out, after a question when the screen is full.
bool Admits(std::size_t rows) {
  while (!g_page.room.Take(rows)) {
    if (!Ask()) return false;
    if (!g_page.paging) return true;
  }
  return true;
}

}  // namespace

bool NoPagerOption(std::string_view argument) { return argument == "--no-pager"; }

void DecidePager(bool offByOption) {
  g_pagerOn = !offByOption && !VariableTurnsItOff() && ReadingViewOn() &&
              platform::StandardOutputIsConsole() && platform::IsTerminal(stdin);
}

CPagedCommand::CPagedCommand(bool typed) {
  if (!g_pagerOn || !typed) return;
  ReadScreenSize();
  if (g_page.screen.rows == 0) return;
  g_page.paging = true;
  g_page.ended = false;
  g_page.room.NewScreen(g_page.screen.rows);
}

CPagedCommand::~CPagedCommand() {
  if (!g_pagerOn) return;
  platform::EndPagerQuestions();
  g_page.paging = false;
  g_page.ended = false;
}

CPagerSuspended::CPagerSuspended() : m_saved(g_page.paging) { g_page.paging = false; }

CPagerSuspended::~CPagerSuspended() { g_page.paging = m_saved; }

bool Paging() { return g_page.paging; }

bool OutputEnded() { return g_page.ended; }

bool PagerAdmitsLine(std::string_view utf8) {
  if (g_page.ended) return false;
  return Admits(view::TextRows(utf8, g_page.screen.columns));
}

std::size_t PagerAdmittedPart(std::string_view text) {
  if (g_page.ended) return 0;
  std::size_t admitted = 0;
  do {
    const std::size_t lf = text.find('\n', admitted);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    const std::size_t rows =
        view::LineRows(text.substr(admitted, end - admitted), g_page.screen.columns);
    // Lines admitted so far go out before the question.
    if (admitted > 0 && Paging() && !g_page.room.Take(rows)) return admitted;
    if (admitted == 0 && !Admits(rows)) return 0;
    admitted = lf == std::string_view::npos ? text.size() : lf + 1;
  } while (admitted < text.size());
  return admitted;
}
