"""The reading view: at a real pseudo-terminal (UTF-8, and Shift_JIS) the
articles of tests/fixtures/articles show as their authors wrote them, the
subjects of every encoding list and search as text, controls from the server
never reach the terminal, and the log of the session is the UTF-8 that the
README's command reads. Pipes and files keep every byte as received, unless
the option or the variable asks for the view."""

import os
import subprocess
import unittest

from harness import BINARY, GREETING, BYE, WINE, TessavarTestCase, sjis
from test_terminal_charset import UTF8, Terminal, TerminalTestCase

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "articles")
ARTICLES = ["iso2022jp", "utf8-qp", "utf8-base64", "eucjp", "sjis", "latin1", "multipart", "hostile", "faq",
            "forward"]

# Subjects of every kind, as received, and as the view shows them.
SUBJECTS = [
    (b" =?ISO-2022-JP?B?GyRCSjg7eiUzITwlSRsoQg==?=", "文字コード"),
    (b" Re: =?UTF-8?B?5paH5a2X44Kz44O844OJ?=", "Re: 文字コード"),
    (b" =?UTF-8?Q?=E6=96=87=E5=AD=97?= =?UTF-8?Q?=E3=82=B3=E3=83=BC=E3=83=89?=", "文字コード"),
    (b" =?SHIFT_JIS?B?lbaOmoNSgVuDaA==?=", "文字コード"),
    (b" =?EUC-JP?B?yri7+qWzobylyQ==?=", "文字コード"),
    (b" \x1b$BJ8;z%3!<%I\x1b(B raw", "文字コード raw"),
    (sjis(" 文字コード sjis"), "文字コード sjis"),
    (" 文字コード utf8".encode(), "文字コード utf8"),
    (b" plain ascii", "plain ascii"),
    # Folded over two lines, and run into the text around it.
    (b" =?UTF-8?B?5paH5a2X?=\r\n =?UTF-8?B?44Kz44O844OJ?= folded", "文字コード folded"),
    (b" x=?ISO-2022-JP?B?GyRCSjg7eiUzITwlSRsoQg==?=y", "x文字コードy"),
]


# The ISO-2022-JP family, a line of each set: the bytes, what a POSIX build
# shows (glibc's ISO-2022-JP-2 and -3 decode the sets beyond JIS X 0208), and
# what the Windows build shows (its code pages 50220 to 50222 know JIS X 0208
# and katakana only: the others are U+FFFD). test_windows_console uses it too.
ISO2022_FAMILY = [
    (b"Caf\x1b.A\x1bNi", "Café", "Caf\ufffd"),
    (b"\x1b$(DB/\x1b(B 0212", "昹 0212", "\ufffd 0212"),
    (b"\x1b$A0!\x1b(B gb", "啊 gb", "\ufffd gb"),
    (b"\x1b$(QF|\x1b(B q", "日 q", "\ufffd q"),
    (b"\x1b$(O-!\x1b(B o", "① o", "\ufffd o"),
    (b"\x1b$(P!!\x1b(B p", "\U00020089 p", "\ufffd p"),
    (b"\x1b$(BF|K\\\x1b(B b", "日本 b", "日本 b"),
    (b"\x0e6@\x0f so", "ｶﾀ so", "ｶﾀ so"),
    (b"\x1b$B-!\x1b(B nec", "① nec", "① nec"),
    # A pair that code page 932 leaves unassigned.
    (b"\x1b$B\"/\x1b(B x", "\ufffd x", "\ufffd x"),
]


def iso2022_family_article() -> bytes:
    return (b"Subject: family\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-2022-JP-2\r\n"
            b"\r\n" + b"".join(line + b"\r\n" for line, _, _ in ISO2022_FAMILY) + b"end\r\n.\r\n")


def fixture(name) -> bytes:
    with open(os.path.join(FIXTURES, name + ".txt"), "rb") as f:
        return f.read()


def head_of(article: bytes) -> bytes:
    return article.split(b"\r\n\r\n", 1)[0] + b"\r\n.\r\n"


def news(articles):
    """A responder for the group g holding |articles| (whole ARTICLE blocks),
    1 to n: GROUP, STAT, HEAD and ARTICLE."""
    selected = {"n": 0}

    def respond(request):
        if request is None:
            return GREETING
        word, _, argument = request.strip().partition(b" ")
        if word == b"GROUP":
            return b"211 %d 1 %d g\r\n" % (len(articles), len(articles))
        if word == b"STAT":
            selected["n"] = int(argument)
            if not 1 <= selected["n"] <= len(articles):
                return b"423 no such article\r\n"
            return b"223 %d <m> ok\r\n" % selected["n"]
        if word == b"HEAD":
            return b"221 %d <m>\r\n" % selected["n"] + head_of(articles[selected["n"] - 1])
        if word == b"ARTICLE":
            n = int(argument)
            if not 1 <= n <= len(articles):
                return b"423 no such article\r\n"
            return b"220 %d <m>\r\n" % n + articles[n - 1]
        return BYE

    return respond


def subject_articles():
    return [b"Subject:" + raw + b"\r\n\r\nbody\r\n.\r\n" for raw, _ in SUBJECTS]


def every_article_session():
    return b"logon 127.0.0.1\ngroup g\n" + b"".join(b"article %d\n" % (i + 1) for i in range(len(ARTICLES)))


@unittest.skipIf(WINE, "the Windows console's view is tested in test_windows_console")
class ReadingView(TerminalTestCase):
    def environment(self, locale=UTF8, **extra):
        env = super().environment(locale)
        env.pop("TESSAVAR_VIEW", None)
        env.update(extra)
        return env

    def articles(self):
        return [fixture(name) for name in ARTICLES]

    def test_a_pipe_gets_every_byte_as_received(self):
        articles = self.articles()
        self.serve(news(articles))
        piped = self.run_tessavar(every_article_session()).stdout
        for article in articles:
            # The status text as stored, then the end of line.
            self.assertIn(b"g>" + article + b"\ng>", piped)

    def test_articles_show_at_a_utf8_terminal_as_their_authors_wrote_them(self):
        self.serve(news(self.articles()))
        shown = self.in_terminal(every_article_session())
        text = shown.decode("utf-8")  # all of it, the reader's own messages included
        for expected in [
            # Header words, a folded subject of two adjacent words, an
            # identifier left alone.
            "From: 山田太郎 <taro@example.jp>\n",
            "Subject: 文字コードの話\n",
            "Message-ID: <1@example.jp>\n",
            "Organization: 株式会社例\n",
            # ISO-2022-JP with code page 50220's extension rows; dot-stuffing
            # undone, and no closing "." line.
            "こんにちは。\n丸数字は①②③、会社は㈱です。\n.emacs\n..\n-- \n山田\ng>",
            # Quoted-printable with a soft break inside a character; base64.
            "From: José <jose@example.org>\n",
            "Subject: Re: 文字コード test\n",
            "こんにちは。長い行です。\ncafé 1+1=2\n",
            "Subject: 生のUTF-8の件名\n",
            "UTF-8の本文です。\n二行目。\n",
            "Subject: 日本語の件名\n", "EUC-JPの本文です。\n",
            "Subject: 生のShift_JISの件名\n\n本文もShift_JISです。\n",
            "Subject: café crème\n", "€ 5 – naïve\n",
            # The text part shown, the attachment one line.
            "Subject: 写真を添付します\n", "写真です。\n[image/png 写真.png 1032 bytes]\n",
            # Controls from the server shown, invalid bytes replaced.
            "Subject: title ^[]0;owned^G clear ^[[2J\nContent-Type: text/plain; charset=UTF-8\n\n",
            "query ^[[6n answer ^[]52;c;cHduZWQ=^G csi <U+009B>2J\ninvalid \ufffd\ufffd bytes\n",
            "Subject: よくある質問集\n", "Q1. 質問その1について。\nA1. 答えは①です。\n",
            "A3000. 答えは①です。\nEND OF FAQ\n",
            # Direction characters shown by their numbers, a byte order mark
            # dropped, a file name joined by its pieces' numbers, the
            # enclosed message shown, and the body of its multipart with no
            # parts.
            "From: <U+202E>evil <x@example.org>\nSubject: 転送 <U+2066>abc<U+2069>\n"
            "Content-Type: multipart/mixed; boundary=outer\n\n転送します。<U+202E>\n"
            "[application/octet-stream café.txt 3 bytes]\n[message/rfc822]\nSubject: 元の件名\n"
            "Content-Type: multipart/alternative; boundary=never\n\n元の本文。\n.dotted\ng>",
        ]:
            self.assertIn(expected, text)
        for character in "\u200e\u200f\u2028\u2029\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\ufeff":
            self.assertNotIn(character, text)
        self.assertNotIn(b"\x1b", shown)
        self.assertNotIn(b"\x07", shown)
        self.assertNotIn("..emacs", text)
        self.assertNotIn("\n.\ng>", text)

    def test_each_set_of_the_iso_2022_jp_family_shows_as_iconv_decodes_it(self):
        self.serve(news([iso2022_family_article()]))
        text = self.in_terminal(b"logon 127.0.0.1\ngroup g\narticle 1\n").decode("utf-8")
        expected = "".join(posix + "\n" for _, posix, _ in ISO2022_FAMILY) + "end\n"
        self.assertIn("Subject: family\n", text)
        self.assertIn("\n\n" + expected + "g>", text)

    def test_articles_show_at_a_shift_jis_terminal(self):
        # A Shift_JIS locale, and no locale at all, which the reader takes
        # for the Shift_JIS terminal it has always written to.
        terminals = [("ja_JP.SJIS", {"LOCPATH": self.shift_jis_locale()}), ("C", {})]
        self.serve(*[news(self.articles()) for _ in terminals])
        for locale, extra in terminals:
            with self.subTest(locale=locale):
                self.check_shift_jis_terminal(self.in_terminal(every_article_session(), locale=locale, **extra))

    def check_shift_jis_terminal(self, shown):
        for expected in ["Subject: 文字コードの話\n", "丸数字は①②③、会社は㈱です。\n", "UTF-8の本文です。\n",
                         "EUC-JPの本文です。\n", "写真です。\n[image/png 写真.png 1032 bytes]\n",
                         "Q1. 質問その1について。\n"]:
            self.assertIn(sjis(expected), shown)
        # What code page 932 cannot write is a '?'.
        self.assertIn(b"Subject: caf? cr?me\n", shown)
        self.assertNotIn(b"\x1b", shown)

    def test_a_character_at_the_end_of_a_converted_block_comes_out_whole(self):
        # The rendered article starts "Subject: s\n\n"; its text goes to a
        # Shift_JIS terminal converted 32 KiB at a time, and 表 (three bytes
        # of UTF-8) lies across that bound, or ends or starts at it.
        block = 32 * 1024
        start = len("Subject: s\n\n")
        leads = (block - 3, block - 2, block - 1, block)
        bodies = [b"x" * (lead - start) + sjis("表示") + b"\r\n" for lead in leads]
        self.serve(*[[GREETING, b"220 1 <m>\r\nSubject: s\r\n\r\n" + body + b".\r\n", BYE] for body in bodies])
        for lead, body in zip(leads, bodies):
            with self.subTest(lead=lead):
                shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n", locale="C")
                self.assertIn(b"\n" + body.replace(b"\r\n", b"\n") + b">", shown)

    def listing(self, commands: bytes) -> bytes:
        self.serve(news(subject_articles()))
        return self.in_terminal(b"logon 127.0.0.1\ngroup g\n" + commands)

    def test_titles_show_every_kind_of_subject_as_text(self):
        shown = self.listing(b"titles\ntitle 1\n").decode("utf-8")
        expected = "".join("%d  %s\n" % (n + 1, subject) for n, (_, subject) in enumerate(SUBJECTS))
        self.assertIn("g>" + expected + "g> 文字コード\ng>", shown)

    def test_a_japanese_keyword_finds_every_subject_that_shows_it(self):
        shown = self.listing(b"searchtitle " + sjis("文字コード") + b"\n").decode("utf-8")
        found = "".join("%d  %s\n" % (n + 1, subject) for n, (_, subject) in enumerate(SUBJECTS)
                        if "文字コード" in subject)
        self.assertIn("g>" + found + "g>", shown)

    def test_a_keyword_typed_at_the_utf8_terminal_finds_them_too(self):
        self.serve(news(subject_articles()))
        shown = self.typed([b"logon 127.0.0.1", b"group g", "searchtitle 文字コード".encode()]).decode("utf-8")
        self.assertIn("g>1  文字コード\n2  Re: 文字コード\n3  文字コード\n", shown)

    def test_encoding_names_and_base64_are_not_matched_in_the_view_and_are_outside_it(self):
        keywords = (b"B", b"ISO", b"GyRC", b"UTF")
        self.serve(*[news(subject_articles())] * (len(keywords) + 1))
        for keyword in keywords:
            with self.subTest(keyword=keyword):
                shown = self.in_terminal(b"logon 127.0.0.1\ngroup g\nsearchtitle " + keyword + b"\n")
                self.assertTrue(shown.endswith(b"g>g>"), shown[-80:])
        piped = self.run_tessavar(b"logon 127.0.0.1\ngroup g\nsearchtitle ISO\n").stdout
        self.assertIn(b"g>1 " + SUBJECTS[0][0] + b"\n", piped)

    def test_the_log_holds_what_the_screen_showed_and_the_readme_command_reads_it(self):
        self.serve(news(self.articles()[:1] + subject_articles()))
        shown = self.in_terminal(b"log news.log\nlogon 127.0.0.1\ngroup g\narticle 1\ntitle 2\nbogus\n")
        with open(os.path.join(self.workdir, "news.log"), "rb") as f:
            log = f.read()
        self.assertNotIn(b"\n", log.replace(b"\r\n", b""), "each line end is CR LF")
        readable = subprocess.run(["iconv", "-f", "UTF-8", "news.log"], cwd=self.workdir, capture_output=True,
                                  env={"LC_ALL": UTF8, "PATH": os.environ["PATH"]}, check=True, timeout=10)
        text = readable.stdout.decode("utf-8").replace("\r\n", "\n")
        self.assertEqual(text, ">logon 127.0.0.1\n200 news ready\n>group g\n211 %d 1 %d g\ng>article 1\n" % ((len(SUBJECTS) + 1,) * 2)
                         + shown.decode("utf-8").split("g>")[1] + "g>title 2\n"
                         + " 文字コード\ng>bogus\n無効なコマンド\nhelp でコマンドの一覧を表示します\n")

    def test_the_option_and_the_variable_turn_the_view_on_for_a_pipe_and_off_at_a_terminal(self):
        self.serve(news(self.articles()[:1]), news(self.articles()[:1]), news(self.articles()[:1]))
        stdin = b"logon 127.0.0.1\ngroup g\narticle 1\n"
        env = dict(os.environ, LC_ALL=UTF8)
        env.pop("TESSAVAR_VIEW", None)
        piped = subprocess.run([BINARY, "--view"], input=stdin, capture_output=True, env=env, timeout=30,
                               cwd=self.workdir).stdout
        self.assertIn("Subject: 文字コードの話\n".encode(), piped)
        env["TESSAVAR_VIEW"] = "on"
        piped = subprocess.run([BINARY], input=stdin, capture_output=True, env=env, timeout=30,
                               cwd=self.workdir).stdout
        self.assertIn("Subject: 文字コードの話\n".encode(), piped)
        shown = self.in_terminal(stdin, args=("--no-view",))
        self.assertIn(b"\n..emacs\r\n", shown)
        self.assertIn(b"\r\n.\r\n", shown)

    def test_the_option_beats_the_variable_and_1_and_0_are_on_and_off(self):
        # The view shows a control of the greeting by its name, and writes its
        # own messages as UTF-8 into a pipe too; without it the greeting's
        # bytes go as received, and the messages as Shift_JIS into a pipe,
        # in the terminal's character set at a terminal.
        greeting = b"200 news \x1b[2J ready\r\n"
        on = "Tessavar 02\n>200 news ^[[2J ready\n>無効なコマンド\n>205 bye\n>".encode()
        off_piped = b"Tessavar 02\n>200 news \x1b[2J ready\n>" + sjis("無効なコマンド") + b"\n>205 bye\n>"
        off_at_terminal = "Tessavar 02\n>200 news \x1b[2J ready\n>無効なコマンド\n>205 bye\n>".encode()
        # At a terminal the view says what to do after the invalid command.
        on_at_terminal = "Tessavar 02\n>200 news ^[[2J ready\n>無効なコマンド\nhelp でコマンドの一覧を表示します\n>205 bye\n>".encode()
        cases = [
            # (at a terminal, options, TESSAVAR_VIEW, what shows)
            (False, (), "1", on),
            (False, (), "on", on),
            (False, ("--view",), "off", on),
            (False, ("--no-view",), "on", off_piped),
            (False, (), "0", off_piped),
            (False, (), None, off_piped),
            (True, (), "0", off_at_terminal),
            (True, (), "off", off_at_terminal),
            (True, ("--no-view",), "on", off_at_terminal),
            (True, ("--view",), "off", on_at_terminal),
            (True, (), "1", on_at_terminal),
            (True, (), None, on_at_terminal),
        ]
        self.serve(*[[greeting, BYE] for _ in cases])
        stdin = b"logon 127.0.0.1\nbogus\nquit\n"
        for at_terminal, args, variable, shown in cases:
            with self.subTest(terminal=at_terminal, args=args, variable=variable):
                env = {} if variable is None else {"TESSAVAR_VIEW": variable}
                if at_terminal:
                    output = self.in_terminal(stdin, args=args, **env)
                else:
                    output = subprocess.run([BINARY, *args], input=stdin, capture_output=True, timeout=30,
                                            cwd=self.workdir, env=self.environment(**env), check=True).stdout
                self.assertEqual(output, shown)


if __name__ == "__main__":
    unittest.main()
