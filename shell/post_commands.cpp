// post and followup: a draft in the user's editor, checked, shown as it will
// appear, posted once the user says yes; a draft that is not posted after
// the editor ran goes to dead.article in the home folder.
#include <memory>
#include <string>

#include "../nntp/number.h"
#include "../platform/compose_host.h"
#include "../platform/console.h"
#include "../platform/text_encoder.h"
#include "../view/article.h"
#include "../view/charset.h"
#include "../view/compose_encoding.h"
#include "commands.h"
#include "draft.h"
#include "globals.h"
#include "login.h"
#include "messages.h"
#include "output.h"
#include "reply_lines.h"

namespace {

constexpr char kDeadArticle[] = "dead.article";

// Text read from a file or the environment, whose character set is not
// known, as UTF-8.
std::string Guessed(const std::string& bytes) {
  std::string utf8;
  view::DecodeGuessed(bytes, utf8);
  return utf8;
}

DraftAuthor TheAuthor() {
  DraftAuthor author;
  const std::string name = platform::EnvironmentValue("NAME");
  const std::string email = platform::EnvironmentValue("EMAIL");
  if (!name.empty() && !email.empty()) {
    author.from = Guessed(name) + " <" + email + ">";
  } else {
    const std::string fullName = Guessed(platform::SystemFullName());
    const std::string address = platform::SystemMailAddress();
    author.from = fullName.empty() ? address : fullName + " <" + address + ">";
  }
  author.organization = Guessed(platform::EnvironmentValue("ORGANIZATION"));
  std::string signature;
  const std::string path = platform::HomeFilePath(".signature");
  if (!path.empty() && platform::ReadWholeFile(path, signature))
    author.signature = Guessed(signature);
  return author;
}

// The draft's text in the terminal's character set, and back.
std::string ToTerminal(const std::string& utf8) {
  std::unique_ptr<platform::TextEncoder> encoder =
      platform::OpenSystemEncoder(platform::TerminalCharsetName());
  if (encoder == nullptr) return utf8;
  std::string bytes;
  encoder->Encode(utf8, bytes);
  return bytes;
}

std::string FromTerminal(const std::string& bytes) {
  std::string utf8;
  if (!view::DecodeCharset(platform::TerminalCharsetName(), bytes, utf8))
    view::DecodeGuessed(bytes, utf8);
  return utf8;
}

// Keeps a draft that was not posted: appended to dead.article, else left in
// its temporary file, whose path is then shown.
void KeepDraft(const std::string& edited, const std::string& tempPath) {
  const std::string dead = platform::HomeFilePath(kDeadArticle);
  std::string entry = edited;
  if (!entry.empty() && entry.back() != '\n') entry += '\n';
  entry += '\n';
  if (!dead.empty() && platform::AppendToPrivateFile(dead, entry)) {
    platform::RemoveFile(tempPath);
    PrintLine(messages::kDraftSaved + dead);
    return;
  }
  PrintLine(messages::kDraftNotSaved + tempPath);
}

// Why a draft is not posted, when the checks say it is not.
const char* Refusal(DraftVerdict verdict) {
  switch (verdict) {
    case DraftVerdict::kPostable:
      return nullptr;
    case DraftVerdict::kMalformedHeader:
      return messages::kDraftMalformedHeader;
    case DraftVerdict::kNoNewsgroups:
      return messages::kDraftNoNewsgroups;
    case DraftVerdict::kNoSubject:
      return messages::kDraftNoSubject;
    case DraftVerdict::kEmptyBody:
      return messages::kDraftEmptyBody;
    case DraftVerdict::kOnlyQuoted:
      return messages::kDraftOnlyQuoted;
  }
  return nullptr;
}

// The article for the wire from the edited draft, in the character set
// that carries it all; empty, with the reason printed, when it is not to
// be posted.
std::string Article(const std::string& edited, const Draft& draft) {
  ParsedDraft parsed = ParseDraft(FromTerminal(edited));
  if (const char* refusal = Refusal(CheckDraft(parsed, draft.attribution))) {
    PrintLine(refusal);
    return "";
  }
  if (!draft.references.empty()) parsed.fields.push_back({"References", draft.references});
  std::vector<std::string_view> texts{parsed.body};
  for (const view::ComposeField& field : parsed.fields) texts.push_back(field.value);
  const view::ComposeCharset charset = view::ChooseCharset(texts);
  std::string article = view::EncodeArticle(parsed.fields, parsed.body, charset);
  if (HasOverlongLine(article)) {
    PrintLine(messages::kDraftLineTooLong);
    return "";
  }
  if (const std::size_t line = FirstWideLine(parsed.body))
    PrintLine(messages::kDraftWideLine + std::to_string(parsed.bodyLine + line - 1));
  view::RenderArticle(view::PlainLines(article),
                      [](std::string_view piece) { PrintRenderedText(piece); });
  if (charset == view::ComposeCharset::kUtf8) PrintLine(messages::kPostInUtf8);
  return article;
}

// The Message-ID the server's 240 names, else the article's own.
std::string PostedId(const std::string& reply, const std::string& article) {
  const std::size_t open = reply.find('<');
  const std::size_t close = reply.find('>', open);
  if (open != std::string::npos && close != std::string::npos)
    return reply.substr(open, close - open + 1);
  const std::size_t field = article.find("\r\nMessage-ID: ");
  if (field == std::string::npos) return "";
  const std::size_t from = field + 14;
  return article.substr(from, article.find("\r\n", from) - from);
}

// Posts |article|, logging in first when the server asks; true when the
// server took it. Every reply is printed.
bool Post(const std::string& article) {
  bool rejected;
  const bool posted = WithLogin([&article] { return g_nntp.Post(article); }, rejected);
  if (rejected) return false;
  PrintLine(g_nntp.GetStatus());
  if (posted) {
    PrintLine(messages::kPosted + PostedId(g_nntp.GetStatus(), article));
    return true;
  }
  const std::string& status = g_nntp.GetStatus();
  const bool refused = status.compare(0, 3, "440") == 0 || status.compare(0, 3, "441") == 0;
  PrintLine(refused ? messages::kPostRefused : messages::kPostFailed);
  return false;
}

// Gives the user |draft| in the editor, then checks, shows, asks, posts.
void EditAndPost(const Draft& draft) {
  const std::string original = ToTerminal(draft.text);
  std::string path;
  if (!platform::WritePrivateTempFile(original, ".txt", path)) {
    PrintLine(messages::kDraftFileFailed);
    return;
  }
  const std::string editor = platform::ChosenEditor();
  const bool edited = platform::RunEditor(editor, path);
  std::string text;
  if (!platform::ReadWholeFile(path, text)) text = original;
  if (text == original) {
    if (!edited) PrintLine(messages::kEditorFailed + editor);
    PrintLine(messages::kDraftUnchanged);
    platform::RemoveFile(path);
    return;
  }
  if (!edited) {
    PrintLine(messages::kEditorFailed + editor);
    KeepDraft(text, path);
    return;
  }
  const std::string article = Article(text, draft);
  std::string answer;
  if (article.empty() || !AskAtTerminal(messages::kPostQuestion, answer) || !IsYesAnswer(answer)) {
    if (!article.empty()) PrintLine(messages::kPostCancelled);
    KeepDraft(text, path);
    return;
  }
  if (!Post(article)) {
    KeepDraft(text, path);
    return;
  }
  platform::RemoveFile(path);
}

// Whether a draft can be written here and now; says why not.
bool CanCompose() {
  if (!CanAskForLogin() || !platform::StandardOutputIsConsole()) {
    PrintLine(messages::kComposeNeedsTerminal);
    return false;
  }
  if (!g_nntp.IsConnected()) {
    PrintLine(messages::kHintNotConnected);
    return false;
  }
  if (!g_nntp.PostingAllowed()) PrintLine(messages::kPostingNotAllowed);
  return true;
}

// The parent as the reading view renders it.
std::string Rendered(const view::TextLines& article) {
  std::string text;
  view::RenderArticle(article, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace

void RunPost(const std::string& group) {
  if (!CanCompose()) return;
  const std::string name = group.empty() ? g_nntp.GetCurrentGroup().GetName() : group;
  if (name.empty()) {
    PrintLine(messages::kComposeNoGroup);
    return;
  }
  EditAndPost(NewArticleDraft(name, TheAuthor()));
}

void RunFollowup(const std::string& number) {
  if (!CanCompose()) return;
  bool rejected;
  const bool fetched = WithLogin([&number] { return g_nntp.Article(ToNumber(number)); }, rejected);
  if (rejected) return;
  if (!fetched) {
    PrintLine(FetchedArticleText());
    return;
  }
  Draft draft;
  if (!FollowupDraft(Rendered(ReplyLines(g_nntp.GetReply())), TheAuthor(), draft)) {
    PrintLine(messages::kFollowupToPoster);
    return;
  }
  EditAndPost(draft);
}
