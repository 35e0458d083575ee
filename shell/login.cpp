#include "login.h"

#include <cstdio>

#include "../nntp/netrc.h"
#include "../nntp/secret.h"
#include "../platform/console.h"
#include "../platform/netrc_file.h"
#include "../platform/terminal_input.h"
#include "globals.h"
#include "line_reader.h"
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

// Logs in and prints each reply; true when the server accepted.
bool LogIn(const std::string& user, std::string& password) {
  if (!g_nntp.UsesTls()) PrintLine(messages::kPasswordInClear);
  const bool accepted = g_nntp.Login(user, password);
  WipeSecret(password);
  PrintLine(g_nntp.GetStatus());
  if (const char* meaning = MeaningOf(g_nntp.GetStatus())) PrintLine(meaning);
  return accepted;
}

// One answer typed at the terminal after |prompt|; false when the input
// ended first.
bool Ask(CLineReader& input, const char* prompt, bool hidden, std::string& answer) {
  PrintPrompt(prompt);
  LineEnd end;
  if (hidden) {
    platform::EchoOff echoOff(stdin);
    end = input.ReadLine(answer);
  } else {
    end = input.ReadLine(answer);
  }
  if (end == LineEnd::kTooLong) input.SkipRestOfLine();
  if (end != LineEnd::kLineFeed && end != LineEnd::kTooLong) return false;
  platform::TypedLineToShiftJis(answer);
  return true;
}

}  // namespace

void LogInFromNetrc(const std::string& host) {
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
  } else if (entry.found && !entry.login.empty()) {
    LogIn(entry.login, entry.password);
  }
  WipeSecret(entry.password);
}

bool CanAskForLogin() { return ConsoleInput() != nullptr && platform::IsTerminal(stdin); }

LoginRetry LogInAfterRefusal() {
  if (!ReplyIs(g_nntp.GetStatus(), "480") || !CanAskForLogin()) return LoginRetry::kNotAsked;
  CLineReader* input = ConsoleInput();
  PrintLine(g_nntp.GetStatus());
  std::string user;
  std::string password;
  if (!Ask(*input, messages::kUserPrompt, false, user) ||
      !Ask(*input, messages::kPasswordPrompt, true, password)) {
    WipeSecret(password);
    return LoginRetry::kRejected;
  }
  return LogIn(user, password) ? LoginRetry::kLoggedIn : LoginRetry::kRejected;
}
