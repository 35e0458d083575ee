#include "interpreter.h"

#include "commands.h"
#include "globals.h"
#include "logon_address.h"
#include "messages.h"
#include "newsrc_store.h"
#include "output.h"
#include "server_extensions.h"

namespace {

// Only kRequired changes how a line is run; kOptional and kIgnored both pass the argument on,
// empty or not.
enum class Argument { kRequired, kOptional, kIgnored };

struct Command {
  const char* word;
  Argument argument;
  void (*run)(const std::string& argument);
  // The argument as the log and a script's echo show it, where it may hold
  // a password; nullptr: as typed.
  std::string (*shown)(const std::string& argument) = nullptr;
};

// Compared in this order, by exact equality of the word.
const Command kCommands[] = {
    {"logon", Argument::kOptional, RunLogon, MaskUserInfo},
    {"list", Argument::kIgnored, RunList},
    {"search", Argument::kRequired, RunSearch},
    {"group", Argument::kRequired, RunGroup},
    {"article", Argument::kRequired, RunArticle},
    {"title", Argument::kRequired, RunTitle},
    {"titles", Argument::kOptional, RunTitles},
    {"searchtitle", Argument::kRequired, RunSearchTitle},
    {"quit", Argument::kIgnored, RunQuit},
    {"log", Argument::kRequired, RunLog},
    {"script", Argument::kRequired, RunScript},
    {"exit", Argument::kIgnored, RunExit},
    {"help", Argument::kIgnored, RunHelp},
    {"post", Argument::kOptional, RunPost},
    {"followup", Argument::kRequired, RunFollowup},
    {"next", Argument::kIgnored, RunNext},
    {"new", Argument::kIgnored, RunNew},
    {"catchup", Argument::kIgnored, RunCatchup},
    {"subscribe", Argument::kRequired, RunSubscribe},
    {"unsubscribe", Argument::kRequired, RunUnsubscribe},
    {"groups", Argument::kIgnored, RunGroups},
    {"thread", Argument::kRequired, RunThread},
};

const Command* FindCommand(const std::string& word) {
  for (const Command& command : kCommands) {
    if (word == command.word) return &command;
  }
  return nullptr;
}

}  // namespace

// "group  a b " gives the word "group" and the argument "a b ": spaces inside and after the
// argument stay. A leading space leaves the word empty, which matches no command.
CommandLine SplitCommandLine(std::string_view line) {
  CommandLine parts;
  std::size_t space = line.find(' ');
  parts.word = std::string(line.substr(0, space));
  if (space == std::string_view::npos) return parts;
  std::size_t start = line.find_first_not_of(' ', space);
  // With nothing but spaces after the word, the argument stays empty.
  if (start != std::string_view::npos) parts.argument = std::string(line.substr(start));
  return parts;
}

std::string ShownCommandLine(const std::string& line) {
  const CommandLine parts = SplitCommandLine(line);
  const Command* command = FindCommand(parts.word);
  if (command == nullptr || command->shown == nullptr) return line;
  const std::size_t argumentAt = line.size() - parts.argument.size();
  return line.substr(0, argumentAt) + command->shown(parts.argument);
}

void ExecuteCommand(std::string line) {
  if (line.empty()) return;
  CommandLine parts = SplitCommandLine(line);
  const Command* command = FindCommand(parts.word);
  if (command == nullptr) {
    PrintLine(messages::kInvalidCommand);
    return;
  }
  // A missing required argument does nothing and says nothing.
  if (command->argument == Argument::kRequired && parts.argument.empty()) return;
  command->run(parts.argument);
  // The marks that the command made are on the disk before the next one.
  SaveNewsrc();
  ReportBrokenCompression();
}

void RunExit(const std::string&) { g_exitFlag = true; }

void RunHelp(const std::string&) {
  PrintLine(messages::kHelpHeader);
  PrintLine("");
  for (const char* line : messages::kHelpLines) PrintLine(line);
  for (const char* line : messages::kPostHelpLines) PrintLine(line);
  for (const char* line : messages::kNewsrcHelpLines) PrintLine(line);
}
