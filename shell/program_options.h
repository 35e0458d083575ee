// The options that answer a question and end the program at once, before
// any input is read: --help (the usage, in Japanese) and --version.
#pragma once

#include <string_view>

// True when |argument| is one of them, its answer printed.
bool AnswerInformationOption(std::string_view argument);
