// The draft: a follow-up's from the rendered parent, its References within
// 998 bytes, the reading back after the editor, and the checks.
#include "shell/draft.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const DraftAuthor kAuthor{u8"山田 太郎 <taro@example.jp>", "", ""};

TEST(Draft, ANewArticleHasTheFieldsToEditAndTheSignature) {
  EXPECT_EQ(NewArticleDraft("fj.test", kAuthor).text,
            u8"Newsgroups: fj.test\nSubject: \nFrom: 山田 太郎 <taro@example.jp>\n\n\n");
  const DraftAuthor signed_{"a@b", "Example Org", "Taro\nhttp://example.jp/"};
  EXPECT_EQ(NewArticleDraft("fj.test", signed_).text,
            "Newsgroups: fj.test\nSubject: \nFrom: a@b\nOrganization: Example Org\n\n\n"
            "\n-- \nTaro\nhttp://example.jp/\n");
}

TEST(Draft, ReplySubjectIsNeverDoubled) {
  const struct {
    const char* subject;
    const char* reply;
  } cases[] = {
      {u8"質問", u8"Re: 質問"}, {u8"Re: 質問", u8"Re: 質問"},   {"RE: x", "RE: x"},
      {"re:x", "re:x"},         {"Regarding", "Re: Regarding"}, {"", "Re: "},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplySubject(c.subject), c.reply) << c.subject;
}

const char kParent[] =
    u8"Path: news!not-for-mail\n"
    u8"From: 鈴木 <suzuki@example.jp>\n"
    u8"Newsgroups: fj.test,fj.misc\n"
    u8"Subject: 日本語の件名\n"
    u8"Message-ID: <2@example.jp>\n"
    u8"References: <1@example.jp>\n"
    u8"\n"
    u8"本文です。\n"
    u8"\n"
    u8"> 前の引用\n";

TEST(Draft, AFollowUpQuotesTheParentUnderOneAttribution) {
  Draft draft;
  ASSERT_TRUE(FollowupDraft(kParent, kAuthor, draft));
  EXPECT_EQ(draft.text,
            u8"Newsgroups: fj.test,fj.misc\n"
            u8"Subject: Re: 日本語の件名\n"
            u8"From: 山田 太郎 <taro@example.jp>\n"
            u8"Followup-To: \n"
            u8"\n"
            u8"In article <2@example.jp>, 鈴木 <suzuki@example.jp> wrote:\n"
            u8"> 本文です。\n"
            u8">\n"
            u8"> > 前の引用\n"
            u8"\n");
  EXPECT_EQ(draft.references, "<1@example.jp> <2@example.jp>");
  EXPECT_EQ(draft.attribution, u8"In article <2@example.jp>, 鈴木 <suzuki@example.jp> wrote:");
}

TEST(Draft, AFollowUpGoesWhereFollowupToSays) {
  Draft draft;
  ASSERT_TRUE(FollowupDraft(std::string("Followup-To: fj.misc\n") + kParent, kAuthor, draft));
  EXPECT_EQ(draft.text.substr(0, draft.text.find('\n')), "Newsgroups: fj.misc");
  EXPECT_EQ(draft.text.find("Followup-To"), std::string::npos);
  for (const char* poster : {"Followup-To: poster\n", "Followup-To: Poster\n"}) {
    EXPECT_FALSE(FollowupDraft(std::string(poster) + kParent, kAuthor, draft)) << poster;
  }
}

// "References: " is 12 bytes; ids of 10 bytes, a space before each but the
// first: n of them make 11 + 11 n bytes, 990 for 89, 1001 for 90. The first
// stays, and the oldest after it go until the line is within 998.
TEST(Draft, ReferencesStayWithin998BytesKeepingTheFirst) {
  auto id = [](int n) {
    std::string text = "<" + std::to_string(n) + "@x";
    text.resize(9, 'y');
    return text + ">";
  };
  for (int count : {89, 90, 91}) {
    std::string parent;
    for (int i = 1; i < count; ++i) parent += (i > 1 ? " " : "") + id(i);
    std::string expected = id(1);
    for (int i = count - 87; i <= count; ++i) expected += " " + id(i);
    EXPECT_EQ(JoinReferences(parent, id(count)), expected) << count;
  }
  // Exactly 998 is kept whole; one byte more drops the second.
  const std::string first = "<" + std::string(490, 'a') + ">";
  const std::string second = "<" + std::string(491, 'b') + ">";
  EXPECT_EQ(JoinReferences(first, second), first + " " + second);
  const std::string third = "<" + std::string(492, 'c') + ">";
  EXPECT_EQ(JoinReferences(first + " " + "<m>", third), first + " " + third);
  EXPECT_EQ(JoinReferences("", "<only>"), "<only>");
}

TEST(Draft, ReadBackAfterTheEditor) {
  const ParsedDraft draft = ParseDraft(
      "Newsgroups:  fj.test \r\nSubject: long\n  folded\nFollowup-To: \n"
      "Content-Type: text/html\nX-Face: a\n\nbody\n\nmore");
  ASSERT_EQ(draft.fields.size(), 3u);
  EXPECT_EQ(draft.fields[0].name, "Newsgroups");
  EXPECT_EQ(draft.fields[0].value, "fj.test");
  EXPECT_EQ(draft.fields[1].value, "long folded");
  EXPECT_EQ(draft.fields[2].name, "X-Face");
  EXPECT_EQ(draft.body, "body\n\nmore\n");
  EXPECT_EQ(draft.bodyLine, 8u);
  EXPECT_FALSE(draft.malformed);
  EXPECT_EQ(FieldValue(draft, "subject"), "long folded");
  const ParsedDraft marked = ParseDraft("\xef\xbb\xbfNewsgroups: g\r\n\r\nx\r\n");
  ASSERT_EQ(marked.fields.size(), 1u);
  EXPECT_EQ(marked.fields[0].name, "Newsgroups");
  EXPECT_EQ(marked.body, "x\r\n");
}

TEST(Draft, Checks) {
  const std::string attribution = "In article <1@x>, a wrote:";
  const std::string head = "Newsgroups: fj.test\nSubject: s\n\n";
  const struct {
    std::string text;
    DraftVerdict verdict;
  } cases[] = {
      {head + "text\n", DraftVerdict::kPostable},
      {head + attribution + "\n> q\n\nmine\n", DraftVerdict::kPostable},
      {head, DraftVerdict::kEmptyBody},
      {head + " \n\t\n\n-- \nsignature\n", DraftVerdict::kEmptyBody},
      {head + attribution + "\n> q\n>\n\n-- \nsig\n", DraftVerdict::kOnlyQuoted},
      {head + "> q\n", DraftVerdict::kOnlyQuoted},
      {"Subject: s\n\ntext\n", DraftVerdict::kNoNewsgroups},
      {"Newsgroups: fj.test\nSubject:  \n\ntext\n", DraftVerdict::kNoSubject},
      {"Newsgroups: fj.test\nSubject: s\nno colon here\n\ntext\n", DraftVerdict::kMalformedHeader},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckDraft(ParseDraft(c.text), attribution), c.verdict) << c.text;
  }
}

TEST(Draft, LinesAtTheirBounds) {
  for (std::size_t length : {997u, 998u, 999u}) {
    const std::string wire = "a\r\n" + std::string(length, 'x') + "\r\n.\r\n";
    EXPECT_EQ(HasOverlongLine(wire), length > 998) << length;
  }
  std::string kanji;
  for (int i = 0; i < 39; ++i) kanji += u8"字";
  const struct {
    std::string line;
    std::size_t columns;
  } cases[] = {
      {std::string(79, 'a'), 79}, {std::string(80, 'a'), 80}, {kanji + "a", 79},
      {kanji + "ab", 80},         {kanji + u8"ｶ", 79},        {kanji + u8"字", 80},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Columns(c.line), c.columns) << c.line;
    EXPECT_EQ(FirstWideLine("short\n" + c.line + "\n"), c.columns > 79 ? 2u : 0u) << c.line;
  }
}

}  // namespace
