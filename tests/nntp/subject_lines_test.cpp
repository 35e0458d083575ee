// The lines of HDR, XHDR, OVER and XOVER replies: what is taken as a
// subject, and every line that must end the listing instead of showing a
// subject for the wrong article. And the one subject text of the view,
// whatever request gave it.
#include "nntp/subject_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int64_t kTop = 2147483647;

TEST(ParseSubjectLine, WellFormedLinesGiveTheirNumberAndSubject) {
  const struct {
    SubjectForm form;
    std::string line;
    std::int64_t number;
    std::string subject;
  } cases[] = {
      {SubjectForm::kHdr, "5 Re: meeting", 5, "Re: meeting"},
      {SubjectForm::kHdr, "5  two spaces", 5, " two spaces"},
      {SubjectForm::kHdr, "5", 5, ""},
      {SubjectForm::kHdr, "5 ", 5, ""},
      {SubjectForm::kHdr, "5 a\tb", 5, "a\tb"},
      {SubjectForm::kHdr, "2147483647 top", kTop, "top"},
      {SubjectForm::kXhdr, "6 (none)", 6, ""},
      {SubjectForm::kXhdr, "6 (none) x", 6, "(none) x"},
      {SubjectForm::kHdr, "6 (none)", 6, "(none)"},
      {SubjectForm::kOver, "7\tsubj\tfrom\tdate\t<id>\t\t10\t2", 7, "subj"},
      {SubjectForm::kOver, "7\t\tfrom\tdate\t<id>\t\t10\t2", 7, ""},
      {SubjectForm::kXover, "7\tx y\t", 7, "x y"},
  };
  for (const auto& c : cases) {
    SubjectLine parsed;
    ASSERT_TRUE(ParseSubjectLine(c.form, c.line, 4, kTop, parsed)) << c.line;
    EXPECT_EQ(parsed.number, c.number) << c.line;
    EXPECT_EQ(std::string(parsed.subject), c.subject) << c.line;
  }
}

TEST(ParseSubjectLine, BrokenLinesAndNumbersOutsideTheRangeAreRefused) {
  const struct {
    SubjectForm form;
    std::string line;
  } cases[] = {
      {SubjectForm::kHdr, ""},
      {SubjectForm::kHdr, " 5 x"},
      {SubjectForm::kHdr, "x 5"},
      {SubjectForm::kHdr, "5x y"},
      {SubjectForm::kHdr, "5\tx"},
      {SubjectForm::kHdr, "-5 x"},
      {SubjectForm::kHdr, "+5 x"},
      {SubjectForm::kHdr, "5 a\rb"},
      {SubjectForm::kHdr, "2147483648 x"},
      {SubjectForm::kHdr, "99999999999 x"},
      {SubjectForm::kHdr, "00000000005 x"},
      {SubjectForm::kOver, "7 subj\tfrom"},
      {SubjectForm::kOver, "7\tsubj"},
      {SubjectForm::kOver, "7"},
      {SubjectForm::kXover, "7\tsu\rbj\tfrom"},
      {SubjectForm::kHead, "7 x"},
  };
  for (const auto& c : cases) {
    SubjectLine parsed;
    EXPECT_FALSE(ParseSubjectLine(c.form, c.line, 4, kTop, parsed)) << c.line;
  }
}

TEST(ParseSubjectLine, TheNumberMustRiseAndStayWithinTheRange) {
  const struct {
    std::string line;
    bool taken;
  } cases[] = {
      {"9 x", false},   // the line before's number again
      {"10 x", true},   // just above it
      {"8 x", false},   // below it
      {"20 x", true},   // the last
      {"21 x", false},  // beyond the last
  };
  for (const auto& c : cases) {
    SubjectLine parsed;
    EXPECT_EQ(ParseSubjectLine(SubjectForm::kHdr, c.line, 9, 20, parsed), c.taken) << c.line;
  }
}

TEST(ViewSubjectText, AHeadFieldAndAnHdrFieldReadTheSame) {
  const struct {
    std::string field;
    std::string text;
  } cases[] = {
      {" Re: meeting", " Re: meeting"},
      {"Re: meeting", " Re: meeting"},
      {"   Re:  meeting ", " Re:  meeting "},
      {" long\r\n\tsubject", " long subject"},
      {"long subject", " long subject"},
      {" long\r\n subject", " long subject"},
      {" a\tb", " a b"},
      {"", ""},
      {" ", ""},
      {" \r\n\t", ""},
      {" a\rb\nc", " a b c"},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewSubjectText(c.field), c.text) << c.field;
}

}  // namespace
