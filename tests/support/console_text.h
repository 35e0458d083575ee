// The program's own console texts as the in-process tests expect them, and
// the form the transcript log stores console lines in.
#pragma once

#include <string>

#include "shell/messages.h"

// The line an invalid command prints.
inline const std::string kInvalidLine = std::string(messages::kInvalidCommand) + "\n";

// The lines `help` prints.
inline std::string HelpText() {
  std::string help = std::string(messages::kHelpHeader) + "\n\n";
  for (const char* line : messages::kHelpLines) help += std::string(line) + "\n";
  for (const char* line : messages::kPostHelpLines) help += std::string(line) + "\n";
  for (const char* line : messages::kNewsrcHelpLines) help += std::string(line) + "\n";
  return help;
}

// The line of a `log` command that opened |path|.
inline std::string LogStartedLine(const std::string& path) {
  return std::string(messages::kLogFilePrefix) + path + messages::kLogStartedSuffix + "\n";
}

// Console lines as the log stores them: each LF as CR LF.
inline std::string Dos(const std::string& text) {
  std::string dos;
  for (char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return dos;
}

// The lines of a connection that the server closed and that did not come
// back: the reconnection's logon ended with |status|.
inline std::string LostLines(const std::string& status = "Logon Error!") {
  return std::string(messages::kConnectionClosed) + "\n" + messages::kReconnectFailed + status +
         "\n";
}

// The lines of a connection that the server closed and that came back.
inline std::string ReconnectedLines() {
  return std::string(messages::kConnectionClosed) + "\n" + messages::kReconnected + "\n";
}
