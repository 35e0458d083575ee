// Whether the reading view is on: the command line's option first, then the
// variable TESSAVAR_VIEW, then whether standard output is a console.
#include "shell/reading_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace {

TEST(ViewOption, OnlyTheTwoOptionsAsWrittenChoose) {
  const struct {
    const char* argument;
    ViewChoice choice;
  } cases[] = {
      {"--view", ViewChoice::kOn},        {"--no-view", ViewChoice::kOff},
      {"--View", ViewChoice::kUnset},     {"-view", ViewChoice::kUnset},
      {"--view=off", ViewChoice::kUnset}, {"--view ", ViewChoice::kUnset},
      {"", ViewChoice::kUnset},           {"script.txt", ViewChoice::kUnset},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewOption(c.argument), c.choice) << c.argument;
}

class DecideReadingViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv("TESSAVAR_VIEW");
    m_had = value != nullptr;
    if (m_had) m_saved = value;
  }
  void TearDown() override {
    if (m_had)
      setenv("TESSAVAR_VIEW", m_saved.c_str(), 1);
    else
      unsetenv("TESSAVAR_VIEW");
    // The other tests see every byte as received.
    DecideReadingView(ViewChoice::kOff);
  }

  bool m_had = false;
  std::string m_saved;
};

TEST_F(DecideReadingViewTest, TheOptionThenTheVariableThenTheConsoleDecide) {
  const bool console = platform::StandardOutputIsConsole();
  const struct {
    ViewChoice option;
    const char* variable;  // nullptr: not set
    bool on;
  } cases[] = {
      {ViewChoice::kOn, "off", true},
      {ViewChoice::kOff, "on", false},
      {ViewChoice::kOn, nullptr, true},
      {ViewChoice::kOff, nullptr, false},
      {ViewChoice::kUnset, "on", true},
      {ViewChoice::kUnset, "1", true},
      {ViewChoice::kUnset, "off", false},
      {ViewChoice::kUnset, "0", false},
      // Any other value is no choice.
      {ViewChoice::kUnset, "ON", console},
      {ViewChoice::kUnset, "yes", console},
      {ViewChoice::kUnset, "", console},
      {ViewChoice::kUnset, "on ", console},
      {ViewChoice::kUnset, nullptr, console},
  };
  for (const auto& c : cases) {
    if (c.variable != nullptr)
      setenv("TESSAVAR_VIEW", c.variable, 1);
    else
      unsetenv("TESSAVAR_VIEW");
    // From the opposite state, so that a decision left undone shows.
    DecideReadingView(c.on ? ViewChoice::kOff : ViewChoice::kOn);
    DecideReadingView(c.option);
    EXPECT_EQ(ReadingViewOn(), c.on)
        << static_cast<int>(c.option) << " " << (c.variable != nullptr ? c.variable : "(unset)");
  }
}

}  // namespace
