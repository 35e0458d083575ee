// A realistic exchange with a news server, shared by the tests that make
// the server or the client fail at every step of it: the replies, the
// operations that drive them through the interpreter, and the console output
// each operation must give when the connection ends after a given number of
// bytes of its replies.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

extern const std::string kGreeting;
extern const std::string kBye;
extern const std::string kGroupReply;

// One server operation driven through the interpreter.
struct Operation {
  const char* name;
  std::vector<std::string> setupReplies;  // answered before the fault region
  std::vector<std::string> setupCommands;
  std::vector<std::string> replies;  // the fault region
  std::string command;
  bool quits;
  bool listsOnce;  // fetches only while no list was read completely
  // The console output of the command when the connection ends after
  // |prefix| bytes of |replies|; prefix == total size is the whole exchange.
  std::function<std::string(std::size_t prefix)> output;
};

std::vector<Operation> Operations();

std::string Joined(const std::vector<std::string>& parts);

// A line as a reader ends it when the connection closes: the bytes before
// the first LF (all of them without one), less one trailing CR.
std::string FirstLine(const std::string& text);
