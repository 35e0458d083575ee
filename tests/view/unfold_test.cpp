// Unfolding a header field that was folded over several lines.
#include "view/unfold.h"

#include <gtest/gtest.h>

namespace {

TEST(Unfold, JoinsContinuationLinesAndKeepsWhatIsNoFold) {
  const struct {
    const char* folded;
    const char* unfolded;
  } cases[] = {
      {" one line", " one line"},
      {" first\r\n second", " first second"},
      {" first\n\tsecond", " first\tsecond"},
      {" a\r\n b\r\n  c", " a b  c"},
      // A line end that nothing follows goes; one that no space follows is
      // no fold and stays, to be shown.
      {" a\r\n", " a"},
      {" a\r\nb", " a\nb"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(view::Unfold(c.folded), c.unfolded) << c.folded;
}

}  // namespace
