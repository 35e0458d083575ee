// The handlers of the command table. Each gets the argument as split off by
// the interpreter; one whose argument is required is only called with one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// connection_commands.cpp
void RunLogon(const std::string& host);
void RunQuit(const std::string& ignored);
// group_commands.cpp
void RunList(const std::string& ignored);
void RunSearch(const std::string& keyword);
void RunGroup(const std::string& name);
// title_commands.cpp
void RunTitle(const std::string& number);
void RunTitles(const std::string& start);
void RunSearchTitle(const std::string& keyword);
// article_command.cpp
void RunArticle(const std::string& number);
// post_commands.cpp
void RunPost(const std::string& group);
void RunFollowup(const std::string& number);
// log_command.cpp
void RunLog(const std::string& path);
// script.cpp
void RunScript(const std::string& path);
// interpreter.cpp
void RunExit(const std::string& ignored);
void RunHelp(const std::string& ignored);

// Read marks and threads.
// article_command.cpp: prints the article that the last fetch gave, or its
// refusal, as article does.
void PrintFetchedArticle();
// What that prints outside the reading view: the block as it came, whole
// or cut, else the status text.
const std::string& FetchedArticleText();
// title_commands.cpp
void RunNew(const std::string& ignored);
// newsrc_commands.cpp
void RunNext(const std::string& ignored);
void RunCatchup(const std::string& ignored);
void RunSubscribe(const std::string& name);
void RunUnsubscribe(const std::string& name);
void RunGroups(const std::string& ignored);
void RunThread(const std::string& number);
// A thread line is set in by two spaces a level up to this depth, and no
// further: a chain thousands deep would otherwise print megabytes of spaces
// for each line.
constexpr std::size_t kMaxThreadIndent = 40;
// Whether an article argument is a Message-ID, "<...>", rather than a number.
bool IsMessageIdArgument(const std::string& argument);
// Marks |number| of the current group read: it has been shown. next goes on
// after it.
void ArticleShown(std::int64_t number);
// The reading view's mark before a listed article of the current group:
// "* " when it is read, else nothing.
std::string ReadMarkFor(std::int64_t number);
