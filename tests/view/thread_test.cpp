// Threads from References: order, missing parents, loops, deep chains.
#include "view/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using view::ThreadArticle;
using view::ThreadOf;

// "number:depth" for each line, joined by spaces.
std::string Shape(const std::vector<ThreadArticle>& articles, std::int64_t number) {
  std::string shape;
  for (const view::ThreadLine& line : ThreadOf(articles, number)) {
    if (!shape.empty()) shape += ' ';
    shape += std::to_string(articles[line.article].number) + ":" + std::to_string(line.depth);
  }
  return shape;
}

TEST(ThreadOf, RepliesFollowTheirParentInArticleOrderFromTheRoot) {
  // Given out of order; 5 answers 1 directly, 3 answers 2.
  const std::vector<ThreadArticle> articles = {
      {5, "<e>", "<a>"}, {3, "<c>", "<a> <b>"},       {1, "<a>", ""},
      {2, "<b>", "<a>"}, {4, "<d>", "<a>\t<b>  <c>"}, {6, "<x>", "<other>"},  // another thread
  };
  EXPECT_EQ(Shape(articles, 4), "1:0 2:1 3:2 4:3 5:1");
  EXPECT_EQ(Shape(articles, 1), "1:0 2:1 3:2 4:3 5:1");
  EXPECT_EQ(Shape(articles, 6), "6:0");
  EXPECT_EQ(Shape(articles, 7), "");
}

TEST(ThreadOf, AnArticleWhoseParentIsGoneSitsUnderTheNearestAncestorThere) {
  // <b> and <c> expired: 4 goes under 1; 5 knows only a lost root.
  const std::vector<ThreadArticle> articles = {
      {1, "<a>", ""}, {4, "<d>", "<a> <b> <c>"}, {5, "<e>", "<lost>"}, {6, "<f>", "<lost> <e>"}};
  EXPECT_EQ(Shape(articles, 4), "1:0 4:1");
  EXPECT_EQ(Shape(articles, 6), "5:0 6:1");
}

TEST(ThreadOf, LoopsAreCutAndEveryArticleIsShownOnce) {
  const std::vector<ThreadArticle> articles = {
      {1, "<a>", "<c>"}, {2, "<b>", "<a>"}, {3, "<c>", "<b>"},  // a loop of three
      {4, "<d>", "<d>"},                                        // its own parent
      {5, "<a>", ""},                                           // a Message-ID given twice
  };
  // The loop's oldest article is its root.
  for (std::int64_t n : {1, 2, 3}) EXPECT_EQ(Shape(articles, n), "1:0 2:1 3:2") << n;
  EXPECT_EQ(Shape(articles, 4), "4:0");
  EXPECT_EQ(Shape(articles, 5), "5:0");
}

TEST(ThreadOf, AChainOfAHundredThousandNeedsNoRecursion) {
  constexpr int kDepth = 100000;
  std::vector<std::string> ids(kDepth);
  for (int i = 0; i < kDepth; ++i) ids[i] = "<" + std::to_string(i) + ">";
  std::vector<ThreadArticle> articles(kDepth);
  for (int i = 0; i < kDepth; ++i) {
    articles[i].number = i + 1;
    articles[i].messageId = ids[i];
    if (i > 0) articles[i].references = ids[i - 1];
  }
  // The last one closes a loop to the first as well.
  articles[0].references = ids[kDepth - 1];
  const auto lines = ThreadOf(articles, kDepth / 2);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDepth));
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].depth, i);
  EXPECT_EQ(articles[lines.front().article].number, 1);
}

}  // namespace
