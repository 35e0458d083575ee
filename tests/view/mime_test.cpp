// MIME fields and the parts of a multipart body.
#include "view/mime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using view::MimeHeader;
using view::TransferEncoding;

MimeHeader Header(std::initializer_list<const char*> fields) {
  MimeHeader header;
  for (const char* field : fields) header.TakeField(field);
  return header;
}

TEST(MimeHeader, ReadsTypeCharsetBoundaryEncodingAndFileName) {
  MimeHeader text = Header(
      {"Content-Type: Text/Plain; charset=\"ISO-2022-JP\"", "content-transfer-encoding: Base64"});
  EXPECT_EQ(text.type, "text");
  EXPECT_EQ(text.subtype, "plain");
  EXPECT_EQ(text.charset, "ISO-2022-JP");
  EXPECT_EQ(text.encoding, TransferEncoding::kBase64);

  MimeHeader multipart = Header({"Content-Type: multipart/mixed;\tboundary=\"=_a;b\"; x=y"});
  EXPECT_TRUE(multipart.IsMultipart());
  EXPECT_EQ(multipart.boundary, "=_a;b");

  MimeHeader file = Header({"Content-Type: image/png; name=\"old.png\"",
                            "Content-Disposition: attachment; filename=\"photo \\\"1\\\".png\"",
                            "Content-Transfer-Encoding: quoted-printable"});
  EXPECT_EQ(file.fileName, "photo \"1\".png");
  EXPECT_EQ(file.encoding, TransferEncoding::kQuotedPrintable);

  // Parameter names in any case.
  EXPECT_EQ(Header({"Content-Type: text/plain; CHARSET=ISO-8859-1"}).charset, "ISO-8859-1");
  EXPECT_EQ(Header({"Content-Type: multipart/mixed; Boundary=b"}).boundary, "b");

  MimeHeader none = Header({"Subject: Content-Type: image/png"});
  EXPECT_TRUE(none.IsText());
  EXPECT_EQ(none.subtype, "plain");
  EXPECT_FALSE(Header({"Content-Type: multipart/mixed"}).IsMultipart());
}

// Content-Disposition's filename names a part, whichever field comes first;
// Content-Type's name only where no filename does. The charset that RFC 2231
// names goes with the name taken.
TEST(MimeHeader, TheFileNameOfTheDispositionWinsOverTheNameOfTheType) {
  const char* const type = "Content-Type: application/octet-stream; name=b.bin";
  const struct {
    std::vector<const char*> fields;
    const char* fileName;
    const char* charset;
  } cases[] = {
      {{"Content-Disposition: attachment; filename=a.bin", type}, "a.bin", ""},
      {{type, "Content-Disposition: attachment; filename=a.bin"}, "a.bin", ""},
      {{"Content-Disposition: attachment", type}, "b.bin", ""},
      {{type, "Content-Disposition: attachment"}, "b.bin", ""},
      {{"Content-Disposition: attachment; filename*=ISO-8859-1''%E9",
        "Content-Type: a/b; name*=UTF-8''x"},
       "\xe9",
       "ISO-8859-1"},
  };
  for (const auto& c : cases) {
    MimeHeader header;
    for (const char* field : c.fields) header.TakeField(field);
    EXPECT_EQ(header.fileName, c.fileName) << c.fields[0];
    EXPECT_EQ(header.fileNameCharset, c.charset) << c.fields[0];
  }
}

// Comments, anywhere a value may hold one, are no part of it; quoted
// strings keep their parentheses.
TEST(MimeHeader, CommentsInValuesAreIgnored) {
  const struct {
    const char* field;
    TransferEncoding encoding;
  } encodings[] = {
      {"Content-Transfer-Encoding: base64 (bin)", TransferEncoding::kBase64},
      {"Content-Transfer-Encoding: base64(bin)", TransferEncoding::kBase64},
      {"Content-Transfer-Encoding: (packed) BASE64", TransferEncoding::kBase64},
      {"Content-Transfer-Encoding: \tBase64 \t(a (nested) one) ", TransferEncoding::kBase64},
      {"Content-Transfer-Encoding: base64 (a \\) quoted paren)", TransferEncoding::kBase64},
      {"Content-Transfer-Encoding: base64 (never closed", TransferEncoding::kBase64},
      {"Content-Transfer-Encoding: Quoted-Printable (qp)", TransferEncoding::kQuotedPrintable},
      // A comment separates the words around it.
      {"Content-Transfer-Encoding: base(x)64", TransferEncoding::kIdentity},
      {"Content-Transfer-Encoding: base64 x", TransferEncoding::kIdentity},
  };
  for (const auto& c : encodings) EXPECT_EQ(Header({c.field}).encoding, c.encoding) << c.field;

  const MimeHeader text = Header(
      {"Content-Type: text/plain (plain text); charset=\"us-ascii\" (Plain text); format=flowed"});
  EXPECT_EQ(text.subtype, "plain");
  EXPECT_EQ(text.charset, "us-ascii");
  const MimeHeader multipart =
      Header({"Content-Type: multipart/mixed (mixed); boundary=\"(a) \\\"b(\"  (c)"});
  EXPECT_TRUE(multipart.IsMultipart());
  EXPECT_EQ(multipart.boundary, "(a) \"b(");
  EXPECT_EQ(Header({"Content-Disposition: attachment (x); filename=a.txt (y)"}).fileName, "a.txt");
  EXPECT_EQ(view::ParameterOf("a/b; charset=utf-8(c); x=1", "charset"), "utf-8");
}

TEST(ParameterOf, JoinsRfc2231ContinuationsAndDecodesPercents) {
  EXPECT_EQ(view::ParameterOf("a/b; filename*=UTF-8''%E6%96%87.txt", "filename"), u8"文.txt");
  // The pieces join in the order of their numbers. The star at the end of name*1* marks percent
  // encoding, so %41%42 becomes AB, and the quoted piece keeps its trailing space.
  EXPECT_EQ(view::ParameterOf("a/b; name*0=\"long \"; name*1*=%41%42; name*2=c", "name"),
            "long ABc");
  EXPECT_EQ(view::ParameterOf("a/b; charset=utf-8 ; other=1", "charset"), "utf-8");
  EXPECT_EQ(view::ParameterOf("a/b; charset", "charset"), "");
  EXPECT_EQ(view::ParameterOf("a/b; x=\"unterminated", "x"), "unterminated");
}

// Continuations are joined by their numbers, whatever order they came in;
// of two with one number the first counts, and a gap leaves out only what
// is missing.
TEST(ParameterOf, JoinsContinuationsByTheirNumbers) {
  const struct {
    const char* value;
    const char* joined;
  } cases[] = {
      {"a/b; filename*1=def.pdf; filename*0=abc", "abcdef.pdf"},
      {"a/b; name*2=c; name*0*=UTF-8''%E6%96%87; name*1=b", u8"文bc"},
      {"a/b; name*1*=it's; name*0*=us-ascii'en'a", "ait's"},
      {"a/b; name*1*=%41; name*0*=x", "xA"},
      {"a/b; name*2=c; name*0=a", "ac"},
      {"a/b; name*3=d", "d"},
      {"a/b; name*0=a; name*0=b; name*1=c", "ac"},
      {"a/b; name*10=k; name*9=j; name*8=i; name*7=h; name*6=g; name*5=f; name*4=e; name*3=d; "
       "name*2=c; name*1=b; name*0=a",
       "abcdefghijk"},
      {"a/b; name*01=b; name*0=a", "ab"},
      {"a/b; name*123456789=z; name*0=a", "az"},
      {"a/b; name*1234567890=z; name*0=a", "a"},
      {"a/b; name*x=z; name*0=a; name**=q; name*-1=r", "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(view::ParameterOf(c.value, "name") + view::ParameterOf(c.value, "filename"), c.joined)
        << c.value;
}

// The charset of an encoded value is the one that its only piece, or its
// piece 0, names, wherever that piece comes.
TEST(ParameterOf, GivesTheCharsetThatTheFirstPieceNames) {
  const struct {
    const char* value;
    const char* bytes;
    const char* charset;
  } cases[] = {
      {"a/b; name*=ISO-8859-1'fr'caf%E9", "caf\xe9", "ISO-8859-1"},
      {"a/b; name*1*=%E9; name*0*=ISO-8859-1''caf", "caf\xe9", "ISO-8859-1"},
      {"a/b; name*1*=x'y'z; name*0=plain", "plainx'y'z", ""},
      {"a/b; name=plain", "plain", ""},
      {"a/b; other*=utf-8''x", "", ""},
  };
  for (const auto& c : cases) {
    std::string charset = "left over";
    EXPECT_EQ(view::ParameterOf(c.value, "name", &charset), c.bytes) << c.value;
    EXPECT_EQ(charset, c.charset) << c.value;
  }
  MimeHeader header = Header({"Content-Type: a/b; name*0*=UTF-8''x; name*1=y",
                              "Content-Disposition: attachment; filename*=ISO-8859-1''%E9"});
  EXPECT_EQ(header.fileName, "\xe9");
  EXPECT_EQ(header.fileNameCharset, "ISO-8859-1");
  header = Header({"Content-Type: a/b; name*=UTF-8''%E6%96%87"});
  EXPECT_EQ(header.fileName, u8"文");
  EXPECT_EQ(header.fileNameCharset, "UTF-8");
}

std::vector<view::MimePart> Find(const std::string& text, const MimeHeader& top) {
  return view::FindParts(view::PlainLines(text), 0, top);
}

// The parts as "type/subtype:body" with the body's lines as they lie.
std::vector<std::string> Parts(const std::string& text, const MimeHeader& top) {
  const view::PlainLines lines(text);
  std::vector<std::string> shown;
  for (const view::MimePart& part : view::FindParts(lines, 0, top)) {
    shown.push_back(part.header.type + "/" + part.header.subtype + ":" +
                    std::string(lines.Bytes(part.begin, part.end)));
  }
  return shown;
}

TEST(FindParts, WalksNestedMultipartsAndSkipsPreambleAndEpilogue) {
  const MimeHeader top = Header({"Content-Type: multipart/mixed; boundary=outer"});
  const std::string body =
      "preamble\r\n"
      "--outer\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\n"
      "\r\n"
      "first\r\n"
      "--outer\r\n"
      "Content-Type: multipart/alternative;\r\n"
      " boundary=inner\r\n"
      "\r\n"
      "--inner\r\n"
      "\r\n"
      "default text\r\n"
      "--inner--\r\n"
      "inner epilogue\r\n"
      "--outer  \r\n"
      "Content-Type: image/png\r\n"
      "\r\n"
      "iVBO\r\n"
      "--outer--\r\n"
      "epilogue\r\n";
  EXPECT_EQ(Parts(body, top),
            (std::vector<std::string>{"text/plain:first\r\n", "text/plain:default text\r\n",
                                      "image/png:iVBO\r\n"}));
}

TEST(FindParts, AnOuterDelimiterEndsTheInnerPartsAndALongerBoundaryIsNoDelimiter) {
  const MimeHeader top = Header({"Content-Type: multipart/mixed; boundary=b"});
  const std::string body =
      "--b\r\n"
      "Content-Type: multipart/mixed; boundary=bb\r\n"
      "\r\n"
      "--bb\r\n"
      "\r\n"
      "inner, never closed\r\n"
      "--bbb\r\n"
      "--b\r\n"
      "\r\n"
      "second\r\n";
  // "--bbb" starts with both delimiters but equals neither, so it stays in the inner body; "--b"
  // then closes the inner multipart although "--bb--" never came.
  EXPECT_EQ(Parts(body, top),
            (std::vector<std::string>{"text/plain:inner, never closed\r\n--bbb\r\n",
                                      "text/plain:second\r\n"}));
}

// A multipart whose parts cannot be found is its body, as text: its
// boundary never comes (at the top, nested, or only as the closing one), or
// it names none.
// A delimiter is "--", the boundary (in its case), then "--" for the
// closing one and spaces: a line that holds the boundary in any other way
// is text of the part.
TEST(FindParts, ALineThatIsNoDelimiterIsText) {
  const MimeHeader top = Header({"Content-Type: multipart/mixed; boundary=XX"});
  for (const char* line :
       {"XX", "XX--", "-XX", "abXX", " --XX", "---XX", "--XXX", "--XXab", "--XX-", "--xx"}) {
    EXPECT_EQ(Parts("--XX\r\n\r\na\r\n" + std::string(line) + "\r\nb\r\n--XX--\r\n", top),
              (std::vector<std::string>{"text/plain:a\r\n" + std::string(line) + "\r\nb\r\n"}))
        << line;
  }
}

// After the closing delimiter the boundary is no longer one: a delimiter
// line in the epilogue opens no part, and what follows it is no part, at
// the top and in a multipart nested in another.
TEST(FindParts, ADelimiterInTheEpilogueOpensNoPart) {
  const std::string inner =
      "--XX\r\n"
      "\r\n"
      "one\r\n"
      "--XX--\r\n"
      "epilogue\r\n"
      "--XX\r\n"
      "\r\n"
      "hidden\r\n";
  EXPECT_EQ(Parts(inner, Header({"Content-Type: multipart/mixed; boundary=XX"})),
            (std::vector<std::string>{"text/plain:one\r\n"}));
  const std::string nested = "--O\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n" + inner +
                             "--O\r\n\r\ntwo\r\n--O--\r\n";
  EXPECT_EQ(Parts(nested, Header({"Content-Type: multipart/mixed; boundary=O"})),
            (std::vector<std::string>{"text/plain:one\r\n", "text/plain:two\r\n"}));
}

TEST(FindParts, AMultipartInWhichNoPartIsFoundIsItsBodyAsText) {
  const MimeHeader top = Header({"Content-Type: multipart/mixed; boundary=b"});
  const std::string never = "preamble\r\n--c\r\n\r\nno part\r\n";
  EXPECT_EQ(Parts(never, top), (std::vector<std::string>{"text/plain:" + never}));
  std::vector<view::MimePart> parts = Find(never, top);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_TRUE(parts[0].whole);

  EXPECT_EQ(Parts("text\r\n--b--\r\nepilogue\r\n", top),
            (std::vector<std::string>{"text/plain:text\r\n"}));
  EXPECT_EQ(Parts("text\r\n", Header({"Content-Type: multipart/mixed"})),
            (std::vector<std::string>{"text/plain:text\r\n"}));

  const std::string nested =
      "--b\r\n"
      "Content-Type: multipart/alternative; boundary=inner\r\n"
      "\r\n"
      "inner text\r\n"
      "--b\r\n"
      "Content-Type: multipart/related\r\n"
      "\r\n"
      "related text\r\n"
      "--b\r\n"
      "Content-Type: multipart/related; boundary=x\r\n"
      "\r\n"
      "--x--\r\n"
      "--b--\r\n";
  EXPECT_EQ(Parts(nested, top),
            (std::vector<std::string>{"text/plain:inner text\r\n", "text/plain:related text\r\n",
                                      "text/plain:"}));
  parts = Find(nested, top);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_FALSE(parts[0].whole);
  // The multipart's charset and encoding go to its text.
  parts = Find("YWJj\r\n", Header({"Content-Type: multipart/mixed; boundary=b; charset=EUC-JP",
                                   "Content-Transfer-Encoding: base64"}));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].header.charset, "EUC-JP");
  EXPECT_EQ(parts[0].header.encoding, TransferEncoding::kBase64);
}

// Nesting as deep as in the test below, and a boundary that never comes
// in the deepest: one text part.
TEST(FindParts, ADeepMultipartInWhichNoPartIsFoundIsOneTextPart) {
  constexpr int kDepth = 200000;
  std::string body;
  for (int i = 0; i < kDepth; ++i) {
    body += "--" + std::to_string(i) +
            "\r\nContent-Type: multipart/mixed; boundary=" + std::to_string(i + 1) + "\r\n\r\n";
  }
  body += "deepest\r\n";
  EXPECT_EQ(Parts(body, Header({"Content-Type: multipart/mixed; boundary=0"})),
            (std::vector<std::string>{"text/plain:deepest\r\n"}));
}

TEST(FindParts, ABodyThatIsNoMultipartIsOnePart) {
  const std::vector<view::MimePart> parts = Find("x\r\n--b\r\n", MimeHeader());
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_TRUE(parts[0].whole);
  EXPECT_EQ(parts[0].end, 8u);
}

// A hostile server's nesting, deeper than any call stack: walked in one
// loop, in memory in proportion to the text.
TEST(FindParts, NestingAsDeepAsTheTextGoesCostsNoStack) {
  constexpr int kDepth = 200000;
  std::string body;
  for (int i = 0; i < kDepth; ++i) {
    // Level i is opened by the delimiter "--i" and names i + 1 as the boundary of the next, so
    // each multipart holds just one part, the next multipart.
    body += "--" + std::to_string(i) +
            "\r\nContent-Type: multipart/mixed; boundary=" + std::to_string(i + 1) + "\r\n\r\n";
  }
  body += "--" + std::to_string(kDepth) + "\r\n\r\ndeepest\r\n";
  const std::vector<std::string> parts =
      Parts(body, Header({"Content-Type: multipart/mixed; boundary=0"}));
  EXPECT_EQ(parts, (std::vector<std::string>{"text/plain:deepest\r\n"}));
}

TEST(FindParts, APartHeaderCutOffByTheEndIsAnEmptyPart) {
  const MimeHeader top = Header({"Content-Type: multipart/mixed; boundary=b"});
  // No empty line ends the fields, yet the type already read is kept and the body has no bytes.
  EXPECT_EQ(Parts("--b\r\nContent-Type: image/gif\r\n", top),
            (std::vector<std::string>{"image/gif:"}));
}

}  // namespace
