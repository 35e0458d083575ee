#include "platform/history_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Numbered(std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t n = from; n <= to; ++n) text += "title " + std::to_string(n) + "\n";
  return text;
}

TEST(HistoryLines, KeepsTheLastLinesUpToTheBound) {
  const std::size_t bound = platform::kHistoryLines;
  struct Case {
    std::size_t count;
    std::size_t firstKept;
  } cases[] = {{bound - 1, 1}, {bound, 1}, {bound + 1, 2}};
  for (const Case& c : cases) {
    platform::HistoryLines lines;
    lines.Load(Numbered(1, c.count));
    EXPECT_EQ(lines.Text(), Numbered(c.firstKept, c.count)) << c.count;
  }
}

TEST(HistoryLines, DropsEmptyLinesRepeatsAndAnUnterminatedEnd) {
  platform::HistoryLines lines;
  lines.Load("help\n\nhelp\nlist\nhelp\ncut");
  lines.Add("");
  lines.Add("help");
  lines.Add("group g");
  EXPECT_EQ(lines.Text(), "help\nlist\nhelp\ngroup g\n");
}

TEST(HistoryLines, AnAddedLineBeyondTheBoundPushesOutTheOldest) {
  platform::HistoryLines lines;
  lines.Load(Numbered(1, platform::kHistoryLines));
  lines.Add("exit");
  EXPECT_EQ(lines.Lines().size(), platform::kHistoryLines);
  EXPECT_EQ(lines.Lines().front(), "title 2");
  EXPECT_EQ(lines.Lines().back(), "exit");
}

}  // namespace
