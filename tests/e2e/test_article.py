"""article as the console and the log show it, whole and cut off."""

from harness import BYE, CLOSE, GREETING, LOG_STARTED, RECONNECT_REFUSED, TessavarTestCase


class Article(TessavarTestCase):
    def test_article_on_console_and_without_cr_in_the_log(self):
        article = b"From: a\r\nSubject: s\r\n\r\n..leading dot\r\nbare lf\nCR\rinside\r\n.\r\n"
        server = self.serve([GREETING, b"220 1 <a> article\r\n" + article, b"220 2 <b>\r\n.\r\n", b"423 no such article\r\n", BYE])
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\narticle 1\narticle 2\narticle abc\narticle\n")
        stored = b"From: a\r\nSubject: s\r\n\r\n..leading dot\r\nbare lf\r\nCR\rinside\r\n.\r\n"
        self.assertConsole(
            result,
            b">" + LOG_STARTED + b">200 news ready\n>" + stored + b"\n>.\r\n\n>423 no such article\n>>",
        )
        self.assertEqual(
            result.file("t.log"),
            b">logon 127.0.0.1\r\n200 news ready\r\n>article 1\r\n"
            b"From: a\r\nSubject: s\r\n\r\n..leading dot\r\nbare lf\r\nCRinside\r\n.\r\n\r\n"
            b">article 2\r\n.\r\n\r\n>article abc\r\n423 no such article\r\n>article\r\n",
        )
        # "abc" is article 0; an article without a number asks for nothing.
        self.assertEqual(server.received(), b"ARTICLE 1\r\nARTICLE 2\r\nARTICLE 0\r\nQUIT\r\n")

    def test_a_long_article_reaches_the_console_whole(self):
        # Lines of many lengths with double-byte characters, and one line
        # longer than a Windows console piece (32 KiB), so that the text goes
        # out in many pieces, one of them cut inside a line.
        lines = [b"Subject: long", b""]
        for n in range(3000):
            lines.append(b"line %d " % n + "日本語".encode("cp932") * (n % 7) + b"x" * (n % 50))
        lines.append("長".encode("cp932") * 20000 + b"a")
        lines.append(b"end")
        article = b"".join(line + b"\r\n" for line in lines) + b".\r\n"
        self.serve([GREETING, b"220 1 <a>\r\n" + article, BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\narticle 1\n")
        self.assertConsole(result, b">200 news ready\n>" + article + b"\n>")

    def test_article_cut_off_shows_the_lines_that_arrived_and_the_next_command_runs(self):
        # The reconnection is refused: the cut article is shown as it came.
        server = self.serve([GREETING, [b"220 1 <a>\r\nline one\r\nline t", CLOSE]], [CLOSE])
        result = self.run_tessavar(b"logon 127.0.0.1\narticle 1\nsearch x\n")
        self.assertConsole(result, b">200 news ready\n>" + RECONNECT_REFUSED + b"line one\r\n\n>0groups\n>")
        self.assertEqual(server.received(), b"ARTICLE 1\r\n")
