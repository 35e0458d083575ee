"""title, titles and searchtitle as the console and the log show them."""

from harness import BYE, GREETING, LOG_STARTED, TessavarTestCase


def head(subject_lines: bytes) -> bytes:
    return b"221 0 <id@x> head\r\nFrom: someone\r\n" + subject_lines + b"Date: today\r\n.\r\n"


class Titles(TessavarTestCase):
    def test_title_prints_subject_refusal_or_empty(self):
        replies = [
            GREETING,
            b"223 1 <a> ok\r\n", head(b"Subject: Re: meeting\r\n"),
            b"423 no such article\r\n",
            b"223 3 <c> ok\r\n", head(b"subject: lower\r\n"),
            b"223 4 <d> ok\r\n", head(b"Subject:tight\r\nSubject: last wins\r\n"),
            BYE,
        ]
        server = self.serve(replies)
        result = self.run_tessavar(b"logon 127.0.0.1\ntitle 1\ntitle 2\ntitle abc\ntitle 4\ntitle\n")
        self.assertConsole(result, b">200 news ready\n> Re: meeting\n>423 no such article\n>\n> last wins\n>>")
        self.assertEqual(
            server.received(), b"STAT 1\r\nHEAD\r\nSTAT 2\r\nSTAT 0\r\nHEAD\r\nSTAT 4\r\nHEAD\r\nQUIT\r\n"
        )

    def test_titles_and_searchtitle_listings_with_log(self):
        subjects = [b"Re: meeting", b"re: lower", None, b"weekly meeting notes"]
        listing = []
        for n, subject in enumerate(subjects, start=1):
            listing += [b"223 %d <m> ok\r\n" % n, head(b"Subject: " + subject + b"\r\n" if subject else b"")]
        refused_head = [b"223 5 <m> ok\r\n", b"420 no current article\r\n"]
        replies = [GREETING, b"211 5 1 5 g\r\n"] + listing + refused_head + listing + refused_head + [BYE]
        server = self.serve(replies)
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\ngroup g\ntitles\nsearchtitle meeting\n")
        titles = b"1  Re: meeting\n2  re: lower\n3 \n4  weekly meeting notes\n"
        found = b"1  Re: meeting\n4  weekly meeting notes\n"
        self.assertConsole(
            result, b">" + LOG_STARTED + b">200 news ready\n>211 5 1 5 g\ng>" + titles + b"g>" + found + b"g>"
        )
        self.assertEqual(
            result.file("t.log"),
            (b">logon 127.0.0.1\n200 news ready\n>group g\n211 5 1 5 g\ng>titles\n" + titles + b"g>searchtitle meeting\n" + found)
            .replace(b"\n", b"\r\n"),
        )
        listed = b"".join(b"STAT %d\r\nHEAD\r\n" % n for n in range(1, 6))
        self.assertEqual(server.received(), b"GROUP g\r\n" + listed * 2 + b"QUIT\r\n")

    def test_searchtitle_is_case_sensitive_and_takes_inner_spaces(self):
        listing = [b"223 1 <m>\r\n", head(b"Subject: Re: weekly  meeting\r\n"),
                   b"223 2 <m>\r\n", head(b"Subject: weekly meeting\r\n")]
        server = self.serve([GREETING, b"211 2 1 2 g\r\n"] + listing * 2 + [BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup g\nsearchtitle re\nsearchtitle y m\n")
        self.assertConsole(result, b">200 news ready\n>211 2 1 2 g\ng>g>2  weekly meeting\ng>")
        self.assertEqual(server.received(), b"GROUP g\r\n" + b"STAT 1\r\nHEAD\r\nSTAT 2\r\nHEAD\r\n" * 2 + b"QUIT\r\n")
