// The ISO-2022-JP runs in a stream of bytes, however the stream is cut into
// pieces, and the Shift_JIS that JIS X 0208 and katakana are made.
#include "view/iso2022_runs.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace {

using view::Iso2022Runs;
using view::TextRun;

const char* NameOf(TextRun run) {
  switch (run) {
    case TextRun::kShiftJis:
      return "S:";
    case TextRun::kJisX0208:
      return "J:";
    case TextRun::kKatakana:
      return "K:";
    case TextRun::kJisX0212:
      return "D:";
    case TextRun::kGb2312:
      return "G:";
    case TextRun::kKsc5601:
      return "C:";
    case TextRun::kJisX0213Plane1:
      return "Q:";
    case TextRun::kJisX0213Plane2:
      return "P:";
    case TextRun::kLatin1Upper:
      return "L:";
    case TextRun::kGreekUpper:
      return "E:";
    case TextRun::kUndesignated:
      return "U:";
  }
  return "?:";
}

// The pieces as text: "S:" Shift_JIS, "J:" JIS X 0208, "K:" katakana, and so
// on (NameOf), each on a line of its own; designations as an empty piece.
// Pieces of one run next to each other are joined, as where the stream is
// cut is not theirs.
class Pieces final : public view::TextRunSink {
 public:
  void Piece(TextRun run, std::string_view bytes) override {
    const char* name = NameOf(run);
    if (!bytes.empty() && !m_pieces.empty() && m_pieces.back().rfind(name, 0) == 0 &&
        m_pieces.back().size() > 2) {
      m_pieces.back() += std::string(bytes);
      return;
    }
    m_pieces.push_back(name + std::string(bytes));
  }
  std::vector<std::string> m_pieces;
};

std::vector<std::string> Split(const std::vector<std::string_view>& writes) {
  Iso2022Runs runs;
  Pieces pieces;
  for (std::string_view write : writes) runs.Feed(write, pieces);
  runs.Finish(pieces);
  return pieces.m_pieces;
}

const std::string kStream =
    "a\x1b$B%K%e\x1b(Bb\x1b(I6@\x1b(Jc\x1b$@F|\r\nd\x1b[1m\x1b$BK\\ 8l\nx\x1b$(DB/"
    "\x1b$(BF|\x1b$A0!\x1b$(C0!\x1b$(Q-!\x1b$(O-!\x1b$(P!!\x1b(B\x0e\x36\x0f"
    "e\x1b.A\x1bNi\x1b.F\x1bNa\n\x1bNi\x1b$";

TEST(Iso2022RunsTest, DesignationsSwitchAndEveryLineEndReturnsToShiftJis) {
  EXPECT_EQ(Split({kStream}), (std::vector<std::string>{
                                  "S:a",    "J:",    "J:%K%e", "S:",   "S:b",   "K:",
                                  "K:6@",   "S:",    "S:c",    "J:",   "J:F|",  "S:\r\nd\x1b[1m",
                                  "J:",     "J:K\\", "S: ",    "J:8l", "S:\nx", "D:",
                                  "D:B/",   "J:",    "J:F|",   "G:",   "G:0!",  "C:",
                                  "C:0!",   "Q:",    "Q:-!",   "Q:",   "Q:-!",  "P:",
                                  "P:!!",   "S:",    "K:",     "K:6",  "S:",    "S:e",
                                  "S:",     "L:i",   "S:",     "E:a",  "S:\n",  "U:i",
                                  "S:\x1b$"}));
}

TEST(Iso2022RunsTest, ACutAnywhereGivesTheSamePieces) {
  const std::vector<std::string> whole = Split({kStream});
  const std::string_view stream = kStream;
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    EXPECT_EQ(Split({stream.substr(0, cut), stream.substr(cut)}), whole) << cut;
  }
}

TEST(Iso2022RunsTest, RunsEndAndPassAsTheyShould) {
  const struct {
    const char* what;
    std::string_view stream;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a lone CR ends a run", "\x1b$B%K\r%K", {"J:", "J:%K", "S:\r%K"}},
      {"an LF ends a run", "\x1b(I6\n6", {"K:", "K:6", "S:\n6"}},
      {"0x7E is a graphic byte", "\x1b$B!~\x1b(B~", {"J:", "J:!~", "S:", "S:~"}},
      {"0x21 is a graphic byte", "\x1b$B!!\x1b(B", {"J:", "J:!!", "S:"}},
      {"a space is itself, in a run that goes on", "\x1b$B%K% %K", {"J:", "J:%K%", "S: ", "J:%K"}},
      {"a cut ESC is its byte", "x\x1b", {"S:x\x1b"}},
      {"a cut ESC $ is its bytes", "x\x1b$", {"S:x\x1b$"}},
      {"an escape that designates nothing is its bytes", "\x1b$Zx\x1b$(Zx", {"S:\x1b$Zx\x1b$(Zx"}},
      {"ESC N before a control byte is its bytes", "\x1b.A\x1bN\n", {"S:", "S:\x1bN\n"}},
      {"SI without SO stays where it is", "\x1b$B\x0f%K", {"J:", "J:", "J:%K"}},
      {"pairs of every two-byte set wait for their second byte", "\x1b$(D!", {"D:", "D:!"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split({c.stream}), c.pieces) << c.what;
}

TEST(Iso2022RunsTest, WhatIsPassedOnAtAnEndIsNotPassedOnAgain) {
  // A half pair held back, a cut escape, and a run left open: the next
  // text starts afresh, in Shift_JIS.
  for (std::string_view first :
       {"\x1b$B%K%", "\x1b", "\x1b$", "\x1b$B%K", "\x1b$(", "\x1bN", "\x1b.A", "\x0e"}) {
    Iso2022Runs runs;
    Pieces pieces;
    runs.Feed(first, pieces);
    runs.Finish(pieces);
    Pieces next;
    runs.Feed("ab", next);
    runs.Finish(next);
    EXPECT_EQ(next.m_pieces, (std::vector<std::string>{"S:ab"})) << first;
  }
}

TEST(Iso2022RunsTest, AHalfPairKeptBackIsPassedOnAtTheLineEnd) {
  EXPECT_EQ(Split({"\x1b$B%K%"}), (std::vector<std::string>{"J:", "J:%K%"}));
  EXPECT_EQ(Split({"\x1b$B%", "K"}), (std::vector<std::string>{"J:", "J:%K"}));
}

std::string Iconv(const char* to, const char* from, std::string in) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 4 + 16, '\0');
  char* src = &in[0];
  char* dst = &out[0];
  std::size_t left = in.size(), room = out.size();
  const bool converted = iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  out.resize(out.size() - room);
  return converted ? out : "failed";
}

TEST(Iso2022RunsTest, JisBecomesTheShiftJisThatIconvGives) {
  // Every row and cell of JIS X 0208, against glibc's ISO-2022-JP to
  // Shift_JIS where it knows the character.
  int compared = 0;
  for (int row = 0x21; row <= 0x7e; ++row) {
    for (int cell = 0x21; cell <= 0x7e; ++cell) {
      const std::string pair = {static_cast<char>(row), static_cast<char>(cell)};
      const std::string expected = Iconv("SHIFT_JIS", "ISO-2022-JP", "\x1b$B" + pair + "\x1b(B");
      if (expected == "failed") continue;
      ++compared;
      ASSERT_EQ(view::JisToShiftJis(TextRun::kJisX0208, pair), expected) << row << " " << cell;
    }
  }
  EXPECT_GT(compared, 6800);
  EXPECT_EQ(view::JisToShiftJis(TextRun::kJisX0208, "%K%"), "\x83\x6a?");
  EXPECT_EQ(view::JisToShiftJis(TextRun::kKatakana, "!6_`"), "\xa1\xb6\xdf?");
}

}  // namespace
