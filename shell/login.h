// The login to a server that asks for one: from the netrc entry of the host
// right after the logon, or, after a request refused with 480, from a user
// name and password asked for at the terminal (never without one: a
// script's or a pipe's input gets the refusal shown, as any status text).
// A password typed at the terminal goes over plain TCP only when the user,
// warned, answers y or yes. Each reply of the login is printed as a status
// line, with a line of ours where its meaning helps. The password is
// printed nowhere, and from the first secret on the process makes no core
// dump.
#pragma once

#include <string>

#include "reconnect.h"

// Right after a logon to |host| (as typed, without scheme or port): logs in
// with the netrc entry for it, if there is one. A netrc file that others
// may read is refused, with a line that says so when it has an entry for
// the host; so is an entry whose login or password holds a line break. An
// entry without a password gets one asked for at the terminal, where one
// can be asked; elsewhere only its user name is sent.
void LogInFromNetrc(const std::string& host);

// Whether a person can be asked for a login: standard input is the
// terminal, read by the session's prompt loop.
bool CanAskForLogin();

enum class LoginRetry {
  kNotAsked,  // the last request was not refused for want of a login, or nobody can be asked
  kLoggedIn,  // a login was made: the refused request may go once more
  kRejected,  // the login failed; its replies have been printed
};

// After an operation of g_nntp: when its status text is a 480 refusal and
// a person is at the terminal, prints the refusal, asks for the user name
// and the password, and logs in.
LoginRetry LogInAfterRefusal();

// Runs |operation|, and once more when the server refused it with 480 and a
// login followed; each run is made again after a lost connection came back
// (reconnect.h). The result is the operation's last; false, with its
// printing done, when the login failed.
template <typename Operation>
bool WithLogin(Operation operation, bool& rejected) {
  bool result = WithReconnect(operation);
  rejected = false;
  switch (LogInAfterRefusal()) {
    case LoginRetry::kLoggedIn:
      result = WithReconnect(operation);
      break;
    case LoginRetry::kRejected:
      rejected = true;
      break;
    case LoginRetry::kNotAsked:
      break;
  }
  return result;
}

// One answer typed at the terminal after |prompt|, as the login's questions
// are asked (only where CanAskForLogin); false when the input ended first.
bool AskAtTerminal(const char* prompt, std::string& answer);
// Whether |answer| is y or yes, in either case.
bool IsYesAnswer(const std::string& answer);
