// Whole articles rendered: header words, MIME parts, transfer encodings,
// charsets, controls; and the pieces the text is handed on in.
#include "view/article.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An article's lines, each with CR LF.
std::string Stored(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Rendered(const std::string& article, std::vector<std::size_t>* pieces = nullptr) {
  std::string text;
  view::RenderArticle(view::PlainLines(article), [&](std::string_view piece) {
    if (pieces != nullptr) pieces->push_back(piece.size());
    text.append(piece);
  });
  return text;
}

TEST(RenderArticle, DecodesHeaderWordsAndAnIso2022JpBody) {
  const std::string article = Stored({
      "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>",
      "Subject: =?ISO-2022-JP?B?GyRCSjg7eiUzITwlSRsoQg==?=",
      " =?ISO-2022-JP?B?GyRCJE5PQxsoQg==?=",
      "Message-ID: <=?x?Q?id?=@example.jp>",
      "Organization: =?UTF-8?Q?=E6=9F=90=E7=A4=BE?=",
      "Content-Type: text/plain; charset=ISO-2022-JP",
      "",
      "\x1b$B-!-j\x1b(B",
      ".emacs",
      "..",
  });
  EXPECT_EQ(Rendered(article),
            u8"From: 山田 <yamada@example.jp>\n"
            u8"Subject: 文字コードの話\n"
            u8"Message-ID: <=?x?Q?id?=@example.jp>\n"
            u8"Organization: 某社\n"
            u8"Content-Type: text/plain; charset=ISO-2022-JP\n"
            u8"\n"
            u8"①㈱\n"
            u8".emacs\n"
            u8"..\n");
}

// The fields whose values are identifiers are shown as they came, whatever
// the case of their names: an encoded word in them is no text. The same
// word in a Subject is.
TEST(RenderArticle, IdentifierFieldsAreShownAsReceived) {
  const std::string value = ": <=?UTF-8?B?44GC?=@example>";
  for (const char* name : {"Message-ID", "message-id", "MESSAGE-ID", "References", "references",
                           "REFERENCES", "In-Reply-To", "Path", "Newsgroups", "Followup-To", "Xref",
                           "Supersedes", "Control", "Distribution"}) {
    EXPECT_EQ(Rendered(Stored({name + value, "", "x"})), name + value + "\n\nx\n") << name;
  }
  EXPECT_EQ(Rendered(Stored({"Subject" + value, "", "x"})), u8"Subject: <あ@example>\n\nx\n");
}

// A line that starts with a space or a TAB goes on the field before it: the
// field is one line, the line end gone and the space or TAB kept.
TEST(RenderArticle, AFieldFoldedWithASpaceOrATabIsOneLine) {
  const struct {
    std::vector<std::string> header;
    std::string shown;
  } cases[] = {
      {{"Subject: a", "\tb"}, "Subject: a\tb\n"},
      {{"Subject: a", " b"}, "Subject: a b\n"},
      {{"Subject: a", "\tb", " c", "From: d"}, "Subject: a\tb c\nFrom: d\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = c.header;
    lines.insert(lines.end(), {"", "x"});
    EXPECT_EQ(Rendered(Stored(lines)), c.shown + "\nx\n") << c.header[1];
  }
}

TEST(RenderArticle, UndoesQuotedPrintableAndBase64InTheirCharsets) {
  EXPECT_EQ(Rendered(Stored({"Content-Type: text/plain; charset=utf-8",
                             "Content-Transfer-Encoding: quoted-printable", "",
                             "caf=C3=A9 =", "au lait", "=E6=96=87"})),
            u8"Content-Type: text/plain; charset=utf-8\n"
            u8"Content-Transfer-Encoding: quoted-printable\n\n"
            u8"café au lait\n文\n");
  // "日本語\r\n①\r\n" in Shift_JIS, base64 over two lines cut inside a
  // character.
  EXPECT_EQ(Rendered(Stored({"Content-Type: text/plain; charset=Shift_JIS",
                             "Content-Transfer-Encoding: base64", "", "k/qWe4zq", "DQqHQA0K"})),
            u8"Content-Type: text/plain; charset=Shift_JIS\n"
            u8"Content-Transfer-Encoding: base64\n\n"
            u8"日本語\n①\n");
}

// A comment in the transfer encoding's field leaves the encoding as it is.
TEST(RenderArticle, UndoesATransferEncodingWhoseFieldHoldsAComment) {
  EXPECT_EQ(Rendered(Stored({"Content-Type: text/plain; charset=utf-8 (Unicode)",
                             "Content-Transfer-Encoding: base64 (bin)", "", "5paH5a2X"})),
            u8"Content-Type: text/plain; charset=utf-8 (Unicode)\n"
            u8"Content-Transfer-Encoding: base64 (bin)\n\n"
            u8"文字\n");
}

TEST(RenderArticle, GuessesTheCharsetOfABodyThatNamesNone) {
  const struct {
    std::string body;
    std::string text;
  } cases[] = {
      {"\x1b$BF|K\\8l\x1b(B", u8"日本語"},
      // JIS X 0208 by its designation of 1978.
      {"\x1b$@$\"\x1b(B", u8"あ"},
      {u8"日本語", u8"日本語"},
      {"\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xca\xb8\xbb\xfa", u8"日本語の文字"},
      {"\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8e\x9a", u8"日本語の文字"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rendered(Stored({"Subject: s", "", c.body})), "Subject: s\n\n" + c.text + "\n");
  }
  // A charset the platform does not know: guessed as well.
  EXPECT_EQ(Rendered(Stored({"Content-Type: text/plain; charset=x-unknown", "", u8"日本"})),
            u8"Content-Type: text/plain; charset=x-unknown\n\n日本\n");
}

TEST(RenderArticle, ShowsTextPartsAndOneLineForEveryOtherPart) {
  const std::string article = Stored({
      "MIME-Version: 1.0",
      "Content-Type: multipart/mixed; boundary=\"xyz\"",
      "",
      "This is a multi-part message in MIME format.",
      "--xyz",
      "Content-Type: text/plain; charset=ISO-2022-JP",
      "",
      "\x1b$BK\\J8\x1b(B",
      "--xyz",
      "Content-Type: image/png; name=\"=?UTF-8?B?5YaZ55yf?=.png\"",
      "Content-Transfer-Encoding: base64",
      "Content-Disposition: attachment",
      "",
      "iVBORw0KGgo=",
      "--xyz",
      "Content-Type: text/html",
      "",
      "<p>html</p>",
      "--xyz--",
  });
  EXPECT_EQ(Rendered(article),
            u8"MIME-Version: 1.0\n"
            u8"Content-Type: multipart/mixed; boundary=\"xyz\"\n\n"
            u8"本文\n"
            u8"[image/png 写真.png 8 bytes]\n"
            u8"[text/html 13 bytes]\n");
  // A whole body is shown as text, whatever its subtype.
  EXPECT_EQ(Rendered(Stored({"Content-Type: text/html", "", "<p>html</p>"})),
            "Content-Type: text/html\n\n<p>html</p>\n");
}

// A file name continued over pieces that came out of order, and one in a
// charset that only RFC 2231 names.
TEST(RenderArticle, ShowsFileNamesJoinedByTheirNumbersInTheirCharset) {
  EXPECT_EQ(
      Rendered(Stored(
          {"Content-Type: multipart/mixed; boundary=b", "", "--b", "Content-Type: application/pdf",
           "Content-Disposition: attachment; filename*1=def.pdf; filename*0=abc", "", "x", "--b",
           "Content-Type: text/html",
           "Content-Disposition: inline; filename*=ISO-8859-1'fr'caf%E9.html", "", "y", "--b--"})),
      u8"Content-Type: multipart/mixed; boundary=b\n\n"
      u8"[application/pdf abcdef.pdf 3 bytes]\n"
      u8"[text/html café.html 3 bytes]\n");
}

// A multipart whose boundary never comes, or that names none: its body is
// shown as text.
TEST(RenderArticle, ShowsTheBodyOfAMultipartInWhichNoPartIsFound) {
  for (const char* type : {"multipart/mixed; boundary=\"never\"", "multipart/mixed"}) {
    const std::string field = std::string("Content-Type: ") + type;
    EXPECT_EQ(Rendered(Stored({field, "", "--other", "", u8"本文", "--other--"})),
              field + u8"\n\n--other\n\n本文\n--other--\n")
        << type;
  }
}

// A byte order mark at the start of a text part in UTF-8, named or
// guessed, is not shown: as the lines lie, through the decoder, and undone
// of a transfer encoding. Elsewhere, or in another charset, it is text.
TEST(RenderArticle, DropsAByteOrderMarkAtTheStartOfAUtf8Part) {
  const std::string bom = "\xef\xbb\xbf";
  const struct {
    std::vector<std::string> header;
    std::vector<std::string> body;
    std::string shown;
  } cases[] = {
      {{}, {bom + u8"本文", "2"}, u8"本文\n2\n"},
      {{}, {bom + ".", "."}, ".\n.\n"},
      {{}, {bom}, "\n"},
      {{}, {"a", bom + "b"}, "a\n" + bom + "b\n"},
      {{"Content-Type: text/plain; charset=UTF-8"}, {bom + u8"本文\xff"}, u8"本文\uFFFD\n"},
      {{"Content-Type: text/plain; charset=x-unknown"}, {bom + "x"}, "x\n"},
      {{"Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: quoted-printable"},
       {"=EF=BB=BF=E6=96=87"},
       u8"文\n"},
      {{"Content-Transfer-Encoding: base64"}, {"77u/5paH"}, u8"文\n"},
      {{"Content-Transfer-Encoding: base64"}, {"77u/"}, ""},
      {{"Content-Transfer-Encoding: base64"}, {"77u/77u/"}, bom + "\n"},
      {{"Content-Type: text/plain; charset=ISO-8859-1"}, {bom + "x"}, u8"\u00ef\u00bb\u00bfx\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = c.header;
    std::string header;
    for (const std::string& field : c.header) header += field + "\n";
    lines.push_back("");
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    EXPECT_EQ(Rendered(Stored(lines)), header + "\n" + c.shown) << c.body[0];
  }
  // Each part of a multipart.
  EXPECT_EQ(Rendered(Stored({"Content-Type: multipart/mixed; boundary=b", "", "--b", "",
                             bom + "one", "--b", "", bom + "two", "--b--"})),
            "Content-Type: multipart/mixed; boundary=b\n\none\ntwo\n");
}

// A message enclosed in a part, or as the whole body, is shown as the
// article is: its header's words decoded, its own parts.
TEST(RenderArticle, ShowsAnEnclosedMessageInline) {
  EXPECT_EQ(Rendered(Stored({
                "Subject: Fwd",
                "Content-Type: multipart/mixed; boundary=b",
                "",
                "--b",
                "",
                "see below",
                "--b",
                "Content-Type: message/rfc822; name=fwd.eml",
                "",
                "From: =?UTF-8?B?5bGx55Sw?= <a@b>",
                "Subject: inner \x1b[2J",
                "Content-Type: multipart/alternative; boundary=b2",
                "",
                "--b2",
                "Content-Type: text/plain; charset=ISO-2022-JP",
                "",
                "\x1b$BK\\J8\x1b(B",
                ".dot",
                "--b2",
                "Content-Type: text/html",
                "",
                "<p>x</p>",
                "--b2--",
                "--b",
                "",
                "after",
                "--b--",
            })),
            u8"Subject: Fwd\n"
            u8"Content-Type: multipart/mixed; boundary=b\n\n"
            u8"see below\n"
            u8"[message/rfc822 fwd.eml]\n"
            u8"From: 山田 <a@b>\n"
            u8"Subject: inner ^[[2J\n"
            u8"Content-Type: multipart/alternative; boundary=b2\n\n"
            u8"本文\n.dot\n"
            u8"[text/html 10 bytes]\n"
            u8"after\n");
  EXPECT_EQ(Rendered(Stored({"Content-Type: message/rfc822", "", "Subject: inner", "", "body"})),
            "Content-Type: message/rfc822\n\n[message/rfc822]\nSubject: inner\n\nbody\n");
  // Only a header: what came of it.
  EXPECT_EQ(Rendered(Stored({"Content-Type: message/rfc822", "", "Subject: inner"})),
            "Content-Type: message/rfc822\n\n[message/rfc822]\nSubject: inner\n");
  // Encoded, against the rules: one line.
  EXPECT_EQ(Rendered(Stored({"Content-Type: message/rfc822", "Content-Transfer-Encoding: base64",
                             "", "U3ViamVjdDogeA0KDQp5DQo="})),
            "Content-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\n"
            "[message/rfc822 17 bytes]\n");
}

// Messages enclosed in messages: up to the bound of 16 inline, deeper
// ones one line, one level under, at and over the bound, and far deeper
// than any reader nests them, so that the stack is never at stake.
TEST(RenderArticle, MessagesNestedDeeperThanTheBoundAreOneLine) {
  constexpr int kBound = 16;
  const std::string field = "Content-Type: message/rfc822";
  for (const int depth : {kBound - 1, kBound, kBound + 1, 100000}) {
    // Each field the header of the message that encloses the next; the
    // deepest holds only "deepest".
    std::vector<std::string> lines = {"Subject: s"};
    for (int i = 0; i < depth; ++i) {
      lines.push_back(field);
      lines.push_back("");
    }
    lines.push_back("deepest");
    std::string expected = "Subject: s\n";
    for (int i = 0; i < std::min(depth, kBound); ++i) expected += field + "\n\n[message/rfc822]\n";
    if (depth <= kBound) {
      expected += "deepest\n";
    } else {
      const std::size_t rest = static_cast<std::size_t>(depth - kBound - 1) * (field.size() + 4) +
                               std::string("deepest\r\n").size();
      expected += field + "\n\n[message/rfc822 " + std::to_string(rest) + " bytes]\n";
    }
    EXPECT_EQ(Rendered(Stored(lines)), expected) << depth;
  }
}

TEST(RenderArticle, ControlsFromTheServerAreShownAndInvalidBytesReplaced) {
  EXPECT_EQ(
      Rendered(Stored({"Subject: \x1b]52;c;cHduZWQ=\x07", "", "\x1b[2J\x1b[6n\tok\r", "\xff\xfe"})),
      "Subject: ^[]52;c;cHduZWQ=^G\n\n^[[2J^[[6n\tok^M\n\xef\xbf\xbd\xef\xbf\xbd\n");
}

// The characters that turn the text's direction, and the separators, in a
// raw and an encoded From, and in bodies shown as they lie, undone of
// quoted-printable or base64, and decoded for a byte that is not valid:
// shown by their numbers; their neighbours stay.
TEST(RenderArticle, DirectionAndSeparatorCharactersAreShownInHeadersAndBodies) {
  const struct {
    const char* raw;
    const char* qp;
    const char* base64;
    const char* shown;
  } cases[] = {
      {"\u200d", "=E2=80=8D", "4oCN", "\u200d"},   {"\u200e", "=E2=80=8E", "4oCO", "<U+200E>"},
      {"\u200f", "=E2=80=8F", "4oCP", "<U+200F>"}, {"\u2010", "=E2=80=90", "4oCQ", "\u2010"},
      {"\u2027", "=E2=80=A7", "4oCn", "\u2027"},   {"\u2028", "=E2=80=A8", "4oCo", "<U+2028>"},
      {"\u2029", "=E2=80=A9", "4oCp", "<U+2029>"}, {"\u202a", "=E2=80=AA", "4oCq", "<U+202A>"},
      {"\u202b", "=E2=80=AB", "4oCr", "<U+202B>"}, {"\u202c", "=E2=80=AC", "4oCs", "<U+202C>"},
      {"\u202d", "=E2=80=AD", "4oCt", "<U+202D>"}, {"\u202e", "=E2=80=AE", "4oCu", "<U+202E>"},
      {"\u202f", "=E2=80=AF", "4oCv", "\u202f"},   {"\u2065", "=E2=81=A5", "4oGl", "\u2065"},
      {"\u2066", "=E2=81=A6", "4oGm", "<U+2066>"}, {"\u2067", "=E2=81=A7", "4oGn", "<U+2067>"},
      {"\u2068", "=E2=81=A8", "4oGo", "<U+2068>"}, {"\u2069", "=E2=81=A9", "4oGp", "<U+2069>"},
      {"\u206a", "=E2=81=AA", "4oGq", "\u206a"},
  };
  const std::string utf8 = "Content-Type: text/plain; charset=UTF-8";
  for (const auto& c : cases) {
    const std::string raw = c.raw, shown = c.shown;
    EXPECT_EQ(
        Rendered(Stored({"From: " + raw + "x <a@b>",
                         std::string("Subject: =?UTF-8?Q?") + c.qp + "?=", "", "body " + raw})),
        "From: " + shown + "x <a@b>\nSubject: " + shown + "\n\nbody " + shown + "\n")
        << c.qp;
    EXPECT_EQ(Rendered(Stored({utf8, "Content-Transfer-Encoding: quoted-printable", "",
                               std::string("q ") + c.qp})),
              utf8 + "\nContent-Transfer-Encoding: quoted-printable\n\nq " + shown + "\n")
        << c.qp;
    EXPECT_EQ(Rendered(Stored({utf8, "Content-Transfer-Encoding: base64", "", c.base64})),
              utf8 + "\nContent-Transfer-Encoding: base64\n\n" + shown + "\n")
        << c.qp;
    // A byte that is not UTF-8 sends the lines through the decoder.
    EXPECT_EQ(Rendered(Stored({utf8, "", raw + "\xff"})), utf8 + "\n\n" + shown + "\xef\xbf\xbd\n")
        << c.qp;
  }
}

// A field's name and a part's type are the server's bytes as much as the
// text: what reaches the screen is Unicode, whatever they hold.
TEST(RenderArticle, FieldNamesAndPartTypesAreDecodedToo) {
  EXPECT_EQ(Rendered(Stored({"X-\x95\xb6\x07: v", "Content-Type: multipart/mixed; boundary=b", "",
                             "--b", "Content-Type: image/\xff\x01", "", "x", "--b--"})),
            u8"X-文^G: v\nContent-Type: multipart/mixed; boundary=b\n\n[image/\uFFFD^A 3 bytes]\n");
}

TEST(RenderArticle, WhatTheServerCutShortIsShownAsFarAsItCame) {
  EXPECT_EQ(Rendered("Subject: only a head\r\n"), "Subject: only a head\n");
  EXPECT_EQ(Rendered(""), "");
  EXPECT_EQ(Rendered("Subject: s\r\n\r\nbody without end"), "Subject: s\n\nbody without end\n");
  // Base64 that is not: shown as it came.
  EXPECT_EQ(Rendered(Stored({"Content-Transfer-Encoding: base64", "", "YWJj", "*not base64*"})),
            "Content-Transfer-Encoding: base64\n\nabc*not base64*\n");
}

// The text goes on in pieces that end at line ends, each handed on once it
// reaches the bound: one piece up to the bound, more beyond it.
TEST(RenderArticle, HandsTheTextOnInPiecesAtTheirBound) {
  const std::size_t header = std::string("Subject: s\n\n").size();
  const std::size_t bound = view::kRenderedPieceBytes;
  for (std::size_t size : {bound - 1, bound, bound + 1, 3 * bound}) {
    // Lines of 100 bytes and their LF, then one to make up the size.
    std::vector<std::string> lines = {"Subject: s", ""};
    std::size_t total = header;
    while (total + 101 < size) {
      lines.push_back(std::string(100, 'a'));
      total += 101;
    }
    lines.push_back(std::string(size - total - 1, 'b'));
    std::vector<std::size_t> pieces;
    const std::string text = Rendered(Stored(lines), &pieces);
    EXPECT_EQ(text.size(), size);
    EXPECT_EQ(text.back(), '\n');
    if (size <= bound + 1) {
      EXPECT_EQ(pieces.size(), 1u) << size;
    } else {
      EXPECT_GE(pieces.size(), 2u);
      for (std::size_t piece : pieces) EXPECT_LE(piece, 2 * bound + 101);
    }
  }
}

// A body in UTF-8 or ASCII is checked a piece at a time, each piece ending
// at a line end after the bound: a byte that is not valid, in the last line
// of the first piece, the one before it or the first of the next, or a
// character cut short at the end, is replaced there and nowhere else.
TEST(RenderArticle, ReplacesWhatIsNotValidInThePieceThatHoldsItOnly) {
  // Lines of 99 bytes and their LF: the first piece ends with line 655, the
  // first whose LF lies at or after the bound.
  const std::size_t lines = 2 * view::kRenderedPieceBytes / 100;
  const std::size_t firstPieceLast = (view::kRenderedPieceBytes - 1) / 100;
  const std::string header = "Content-Transfer-Encoding: quoted-printable";
  for (const char* charset : {"utf-8", "us-ascii"}) {
    for (std::size_t broken : {lines, firstPieceLast - 1, firstPieceLast, firstPieceLast + 1}) {
      std::vector<std::string> stored = {
          std::string("Content-Type: text/plain; charset=") + charset, header, ""};
      std::string shown = stored[0] + "\n" + header + "\n\n";
      for (std::size_t i = 0; i < lines; ++i) {
        stored.push_back(std::string(98, 'a') + (i == broken ? "=FF" : "a"));
        shown += std::string(98, 'a') + (i == broken ? "\xef\xbf\xbd" : "a") + "\n";
      }
      EXPECT_EQ(Rendered(Stored(stored)), shown) << charset << ' ' << broken;
    }
  }
  // The last character cut short, with no line end after it.
  std::vector<std::string> stored = {"Content-Type: text/plain; charset=utf-8", header, ""};
  std::string shown = stored[0] + "\n" + header + "\n\n";
  for (std::size_t i = 0; i < lines; ++i) {
    stored.push_back(std::string(99, 'a'));
    shown += std::string(99, 'a') + "\n";
  }
  stored.push_back("=E6=97=A5=E6=97=");
  shown += "\xe6\x97\xa5\xef\xbf\xbd\n";
  EXPECT_EQ(Rendered(Stored(stored)), shown);
}

}  // namespace
