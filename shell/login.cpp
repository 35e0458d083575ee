#include "login.h"

#include <cstdio>

#include "../nntp/netrc.h"
#include "../platform/ascii.h"
#include "../platform/console.h"
#include "../platform/netrc_file.h"
#include "../platform/secret.h"
#include "../platform/terminal_input.h"
#include "globals.h"
#include "input_lines.h"
#include "messages.h"
#include "output.h"
#include "session.h"

namespace {

bool ReplyIs(const std::string& status, const char* code) {
  return status.compare(0, 3, code) == 0;
}

// Our line for a reply of the login, where there is one.
const char* MeaningOf(const std::string& reply) {
  if (ReplyIs(reply, "281")) return messages::kLoggedIn;
  if (ReplyIs(reply, "481") || ReplyIs(reply, "482")) return messages::kLoginRejected;
  if (ReplyIs(reply, "483")) return messages::kEncryptionRequired;
  if (ReplyIs(reply, "502")) return messages::kNotPermitted;
  return nullptr;
}

// Logs in and prints each reply; true when the server accepted. An empty
// |password| is none: no PASS goes out.
bool LogIn(const std::string& user, std::string& password) {
  const bool accepted = g_nntp.Login(user, password);
  WipeSecret(password);
  PrintLine(g_nntp.GetStatus());
  if (const char* meaning = MeaningOf(g_nntp.GetStatus())) PrintLine(meaning);
  return accepted;
}

// One answer typed at the terminal after |prompt|; false when the input
// ended first.
bool Ask(CInputLines& input, const char* prompt, std::string& answer) {
  PrintPrompt(prompt);
  // Where the console would keep it in its history, it is read so that it
  // does not.
  switch (platform::ReadConsoleAnswer(stdin, answer, kMaxLineBytes)) {
    case platform::AnswerRead::kLine:
      platform::TypedLineToShiftJis(answer);
      return true;
    case platform::AnswerRead::kEnded:
      return false;
    case platform::AnswerRead::kNotConsole:
      break;
  }
  const LineEnd end = input.ReadLine(answer);
  if (end == LineEnd::kTooLong) input.SkipRestOfLine();
  if (end != LineEnd::kLineFeed && end != LineEnd::kTooLong) return false;
  platform::TypedLineToShiftJis(answer);
  return true;
}

// The password, typed unseen. Echo goes off before the question shows, and
// what was typed before it is thrown away, with a line that says so: it
// may have been shown, and it was typed before the question was asked.
// The line is read past the C library's buffer, and the process keeps it
// out of core dumps.
bool AskPassword(CInputLines& input, std::string& password) {
  platform::KeepSecretsOutOfCoreDumps();
  platform::EchoOff echoOff(stdin);
  const bool dropped = input.DropTypedAhead();
  if (echoOff.DroppedTypedAhead() || dropped) PrintLine(messages::kTypedAheadDropped);
  PrintPrompt(messages::kPasswordPrompt);
  if (!echoOff.ReadLine(password, kMaxLineBytes)) return false;
  platform::TypedLineToShiftJis(password);
  return true;
}

// y or yes, in either case.
bool IsYes(const std::string& answer) {
  return platform::EqualsIgnoringAsciiCase(answer, "y") ||
         platform::EqualsIgnoringAsciiCase(answer, "yes");
}

// Whether a password typed at the terminal may go out: over TLS it may;
// over plain TCP the user is warned and asked first, and only y or yes
// lets it go.
bool MaySendTypedPassword(CInputLines& input) {
  if (g_nntp.UsesTls()) return true;
  PrintLine(messages::kPasswordInClear);
  std::string answer;
  return Ask(input, messages::kSendInClearQuestion, answer) && IsYes(answer);
}

// Logs in as |user| with a password asked for at the terminal; true when
// the server accepted. Nothing is sent when the input ends or the password
// is empty.
bool LogInWithTypedPassword(CInputLines& input, const std::string& user) {
  std::string password;
  const bool answered = AskPassword(input, password);
  if (!answered || password.empty()) {
    WipeSecret(password);
    return false;
  }
  return LogIn(user, password);
}

}  // namespace

void LogInFromNetrc(const std::string& host) {
  platform::KeepSecretsOutOfCoreDumps();
  platform::NetrcFile file = platform::ReadNetrcFile();
  if (file.state == platform::NetrcFile::State::kNone) return;
  NetrcEntry entry = FindNetrcEntry(file.text, host);
  WipeSecret(file.text);
  if (file.state == platform::NetrcFile::State::kRefused) {
    // Said only where the file would have given this host a login: a
    // session without one stays as it is.
    if (entry.found) PrintLine(messages::kNetrcRefused + file.path);
    WipeSecret(entry.password);
    return;
  }
  if (entry.unsafe) {
    PrintLine(messages::kNetrcUnsafe + file.path);
    WipeSecret(entry.password);
    return;
  }
  if (!entry.found || entry.login.empty()) {
    WipeSecret(entry.password);
    return;
  }
  // A login without a password: the password is asked for where a person
  // can be asked; elsewhere only the user name goes, and the server's reply
  // says what it makes of it.
  if (entry.password.empty() && CanAskForLogin()) {
    CInputLines& input = *ConsoleInput();
    if (MaySendTypedPassword(input)) LogInWithTypedPassword(input, entry.login);
    return;
  }
  // A stored password is sent unasked, the user having written it down
  // for this host; over plain TCP the warning comes first.
  if (!entry.password.empty() && !g_nntp.UsesTls()) PrintLine(messages::kPasswordInClear);
  LogIn(entry.login, entry.password);
}

bool CanAskForLogin() { return ConsoleInput() != nullptr && platform::IsTerminal(stdin); }

LoginRetry LogInAfterRefusal() {
  if (!ReplyIs(g_nntp.GetStatus(), "480") || !CanAskForLogin()) return LoginRetry::kNotAsked;
  CInputLines& input = *ConsoleInput();
  PrintLine(g_nntp.GetStatus());
  std::string user;
  if (!MaySendTypedPassword(input) || !Ask(input, messages::kUserPrompt, user) ||
      !LogInWithTypedPassword(input, user)) {
    return LoginRetry::kRejected;
  }
  return LoginRetry::kLoggedIn;
}

bool AskAtTerminal(const char* prompt, std::string& answer) {
  return Ask(*ConsoleInput(), prompt, answer);
}

bool IsYesAnswer(const std::string& answer) { return IsYes(answer); }
