// The handlers of the command table. Each gets the argument as split off by
// the interpreter; one whose argument is required is only called with one.
#pragma once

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
