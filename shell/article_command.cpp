// article.
#include "../nntp/number.h"
#include "../view/article.h"
#include "commands.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "output.h"
#include "reading_view.h"
#include "reply_lines.h"

namespace {

// The article as the reading view shows it, in pieces as they are rendered.
// A refusal, or the last status text when there is no connection, is one
// line; a block cut off by the connection's end is shown as far as
// it came, and said to be cut.
void ShowArticle() {
  const ReplyBlock& reply = g_nntp.GetReply();
  if (!reply.Received()) {
    PrintLine(g_nntp.GetStatus());
    return;
  }
  bool shown = false;
  view::RenderArticle(ReplyLines(reply), [&shown](std::string_view piece) {
    shown = true;
    PrintRenderedText(piece);
  });
  if (!reply.Complete()) {
    // Cut off by the connection's end: never shown as if it were whole.
    PrintLine(messages::kReplyCut);
  } else if (!shown) {
    PrintRenderedLine("");
  }
}

}  // namespace

void RunArticle(const std::string& argument) {
  // A Message-ID goes out as typed; the reply says the number, if any.
  const bool byId = IsMessageIdArgument(argument);
  std::int32_t number = 0;
  bool rejected;
  const bool fetched = WithLogin(
      [&] {
        if (byId) return g_nntp.ArticleById(argument, number);
        number = ToNumber(argument);
        return g_nntp.Article(number);
      },
      rejected);
  if (rejected) return;
  if (fetched) ArticleShown(number);
  PrintFetchedArticle();
}

const std::string& FetchedArticleText() {
  const ReplyBlock& reply = g_nntp.GetReply();
  return reply.Received() ? reply.Bytes() : g_nntp.GetStatus();
}

void PrintFetchedArticle() {
  if (ReadingViewOn()) {
    ShowArticle();
    return;
  }
  // The console gets the stored CR LF line ends as they are; the log gets
  // the text without any CR, so that each line end is stored once as CR LF.
  PrintConsoleLine(FetchedArticleText());
  g_log.WriteLineWithoutCR(FetchedArticleText());
}
