// Tab's completion among candidates: the rest of the one that fits, the
// beginning that several share (never half a code page 932 character), or
// the ones to choose from.
#include "shell/completion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(Completion, CompletesAmongTheCandidates) {
  const std::vector<std::string_view> commands = {"logon", "list", "title", "titles", "help"};
  // 日本 and 日曜, and two names whose last characters share their lead byte.
  const std::vector<std::string_view> groups = {
      "fj.rec", "fj.\x93\xfa\x96\x7b", "fj.\x93\xfa\x97\x6a", "jp.\x93\xfa", "jp.\x93\xfb"};
  const struct {
    std::string_view prefix;
    const std::vector<std::string_view>& candidates;
    std::string_view after;
    std::string insert;
    std::vector<std::string> choices;
  } cases[] = {
      {"hel", commands, " ", "p ", {}},
      {"help", commands, " ", " ", {}},
      {"lo", commands, " ", "gon ", {}},
      {"", commands, " ", "", {"logon", "list", "title", "titles", "help"}},
      {"l", commands, " ", "", {"logon", "list"}},
      {"ti", commands, " ", "tle", {}},
      {"title", commands, " ", "", {"title", "titles"}},
      {"x", commands, " ", "", {}},
      {"fj.r", groups, "", "ec", {}},
      {"fj.", groups, "", "", {"fj.rec", "fj.\x93\xfa\x96\x7b", "fj.\x93\xfa\x97\x6a"}},
      {"fj.\x93", groups, "", "\xfa", {}},
      {"fj.\x93\xfa", groups, "", "", {"fj.\x93\xfa\x96\x7b", "fj.\x93\xfa\x97\x6a"}},
      // The shared bytes "jp." and a lead byte: only the whole characters go in.
      {"j", groups, "", "p.", {}},
      {"jp.", groups, "", "", {"jp.\x93\xfa", "jp.\x93\xfb"}},
  };
  for (const auto& c : cases) {
    const platform::Completion completion = CompleteAmong(c.prefix, c.candidates, c.after);
    EXPECT_EQ(completion.insert, c.insert) << c.prefix;
    EXPECT_EQ(completion.choices, c.choices) << c.prefix;
  }
}

}  // namespace
