"""The Windows build in a real console under Wine: what the screen shows is
the Japanese text of the Shift_JIS bytes the reader printed, at code page 932
and at the code pages of other Windows (437 of an English one, 65001 after
chcp 65001), where the reader writes UTF-16. A helper program
(tests/e2e/windows/console_screen.cpp) runs tessavar.exe in a console of its
own and reads the screen back; the same session run through a pipe gives the
bytes to compare with."""

import os
import re
import subprocess
import unittest

from harness import BINARY, WINE, TessavarTestCase, sjis, title_listing
from test_reading_view import ISO2022_FAMILY, iso2022_family_article

# These tests are of the bytes as received at a console; the reading view,
# on at a console by default, has tests of its own.
os.environ["TESSAVAR_VIEW"] = "off"

# tests/e2e/windows/console_screen.cpp, built for Windows.
CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")

# Second bytes 0x5C (the backslash of ASCII) in 表 (95 5C), ソ (83 5C),
# 能 (94 5C) and 予 (97 5C).
GROUP = sjis("表示")
SUBJECT = sjis("ソフトの能力と予定")
BODY = sjis("本文の一行目です。") + b"\r\n" + sjis("表と予定") + b"\r\n"


def respond(request):
    if request is None:
        return b"200 " + sjis("ニュースサーバー準備完了") + b"\r\n"
    word = request.split(b" ", 1)[0].strip()
    if word == b"GROUP":
        return b"211 1 1 1 " + GROUP + b"\r\n"
    if word == b"STAT":
        return b"223 1 <m> ok\r\n"
    if word == b"HEAD":
        return b"221 1 <m>\r\nSubject: " + SUBJECT + b"\r\n.\r\n"
    if word == b"ARTICLE":
        return b"220 1 <m>\r\nSubject: " + SUBJECT + b"\r\n\r\n" + BODY + b".\r\n"
    return b"205 " + sjis("さようなら") + b".\r\n"


# The consoles of other systems: (locale, console_screen options, the code
# pages it reports). Wine takes the system's code pages from the locale.
OTHER_CONSOLES = [
    ("en_US.UTF-8", [], "437 437 1252 437"),
    ("ja_JP.UTF-8", ["--code-page", "65001"], "65001 65001 932 932"),
]

# An ISO-2022-JP article: JIS X 0208 and half-width katakana runs, and one
# left open at a line end.
JIS_BODY = (b"\x1b$B%K%e!<%9\x1b(B news\r\n\x1b(I6@6E\x1b(B kana\r\nopen \x1b$BL$=*N;\r\nplain %K\r\n")
JIS_ROWS = ["ニュース news", "ｶﾀｶﾅ kana", "open 未終了", "plain %K"]


def screen_rows(printed: bytes):
    """The rows that the console shows for |printed|: Wine's console gives
    every character one cell; tabs stop every eight cells."""
    return [line.rstrip("\r").expandtabs(8).rstrip(" ") for line in printed.decode("cp932").split("\n")]


@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class WindowsConsole(TessavarTestCase):
    def run_in_console(self, stdin: bytes, locale=None, options=(), console_writes=None, view=False):
        """The code pages line and the rows of the screen after the run, in
        |locale| (the suite's own by default), with console_screen |options|.
        With a list as |console_writes|, the size in bytes of each
        WriteConsoleW, as Wine's trace of the console calls reports it, is
        added to it. With |view|, in the reading view, as a console is by
        default."""
        self.write("input.txt", stdin)
        env = dict(os.environ)
        if locale:
            env["LC_ALL"] = locale
        if view:
            env.pop("TESSAVAR_VIEW", None)
        if console_writes is not None:
            env["WINEDEBUG"] = "trace+console"
        run = subprocess.run([WINE, CONSOLE_SCREEN, *options, "screen.txt", "input.txt", BINARY],
                             cwd=self.workdir, timeout=120, check=True, env=env,
                             stderr=subprocess.PIPE if console_writes is not None else None)
        if console_writes is not None:
            # "WriteConsoleW (handle,L"text",size,written,reserved)"
            console_writes += [2 * int(units) for units in re.findall(
                rb"trace:console:WriteConsoleW \([0-9a-fA-F]+,.*,(\d+),[0-9a-fA-F]+,[0-9a-fA-F]+\)$",
                run.stderr, re.MULTILINE)]
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            code_pages, *rows = f.read().split("\n")
        return code_pages, rows[:-1]

    def test_the_screen_shows_the_text_of_what_the_reader_printed(self):
        stdin = b"help\nbogus\nlogon 127.0.0.1\ngroup " + GROUP + b"\ntitle 1\narticle 1\nexit\n"
        self.serve(respond, respond)
        printed = self.run_tessavar(stdin).stdout
        code_pages, rows = self.run_in_console(stdin)

        self.assertEqual(code_pages, "932 932 932 932", "console output and input, ANSI and OEM code pages")
        self.assertEqual(rows, screen_rows(printed))
        # The comparison means something only if the Japanese text is there.
        for text in ("Tessavarコマンド一覧", "無効なコマンド", "ソフトの能力と予定", "表と予定", "表示>"):
            self.assertTrue(any(text in row for row in rows), text)


    def test_consoles_of_other_code_pages_show_the_same_text(self):
        stdin = b"help\nbogus\nlogon 127.0.0.1\ngroup " + GROUP + b"\ntitle 1\narticle 1\nexit\n"
        self.serve(respond, *[respond for _ in OTHER_CONSOLES])
        expected = screen_rows(self.run_tessavar(stdin).stdout)
        for locale, options, code_pages in OTHER_CONSOLES:
            with self.subTest(locale=locale, options=options):
                shown_pages, rows = self.run_in_console(stdin, locale, options)
                self.assertEqual(shown_pages, code_pages)
                self.assertEqual(rows, expected)
                self.assertIn(">Tessavarコマンド一覧", rows)

    def test_lines_typed_at_another_code_page_reach_the_reader_as_shift_jis(self):
        # Typed key by key into the console, which the reader reads in
        # UTF-16: a Japanese keyword, a line with a character that code page
        # 932 lacks, and a log file named in Japanese.
        subjects = {1: sjis("ソフトの能力"), 2: sjis("ソフトの予定")}
        typed = "log 記録.txt\nlogon 127.0.0.1\ngroup g\nsearchtitle 予定\nsearch 😀\nexit\n"
        self.serve(*[title_listing(2, subject=lambda n: subjects[n]) for _ in OTHER_CONSOLES])
        for locale, options, _ in OTHER_CONSOLES:
            with self.subTest(locale=locale, options=options):
                _, rows = self.run_in_console(typed.encode(), locale, ["--type", *options])
                self.assertEqual(rows, ["Tessavar 02", ">log 記録.txt", "ログファイル:記録.txt記録開始",
                                        ">logon 127.0.0.1", "200 news ready", ">group g", "211 2 1 2 g",
                                        "g>searchtitle 予定", "2  ソフトの予定", "g>search 😀", "無効なコマンド",
                                        "g>exit", ""])
                with open(os.path.join(self.workdir, "記録.txt"), "rb") as f:
                    log = f.read()
                self.assertIn(b"g>searchtitle " + sjis("予定") + b"\r\n2  " + sjis("ソフトの予定") + b"\r\n", log)
                self.assertIn(b"g>search ?\r\n" + sjis("無効なコマンド") + b"\r\n", log)

    def test_a_typed_line_cut_at_its_bound_inside_a_character_runs_without_it(self):
        # The reader takes the typed line as UTF-8, whose first 511 bytes
        # end inside 表 (E8 A1 A8): the line runs without it, as on POSIX.
        keyword = b"x" * 503
        typed = b"log t.log\nsearch " + keyword + "表yy\nexit\n".encode()
        for locale, options, _ in OTHER_CONSOLES:
            with self.subTest(locale=locale, options=options):
                self.run_in_console(typed, locale, ["--type", *options])
                with open(os.path.join(self.workdir, "t.log"), "rb") as f:
                    self.assertEqual(f.read(), b">search " + keyword + b"\r\n0groups\r\n>exit\r\n")

    def test_an_iso_2022_jp_article_reads_as_japanese_at_every_code_page(self):
        def article(request):
            if request is None:
                return b"200 ready\r\n"
            if request.startswith(b"ARTICLE"):
                return b"220 1 <m>\r\n" + JIS_BODY + b".\r\n"
            return b"205 bye.\r\n"

        consoles = [("ja_JP.UTF-8", [], "932 932 932 932"), *OTHER_CONSOLES]
        self.serve(*[article for _ in consoles])
        for locale, options, _ in consoles:
            with self.subTest(locale=locale, options=options):
                _, rows = self.run_in_console(b"logon 127.0.0.1\narticle 1\n", locale, options)
                self.assertEqual(rows[2:], [">" + JIS_ROWS[0], *JIS_ROWS[1:], ".", "", ">"])

    def test_a_designation_cut_by_a_block_end_still_designates(self):
        # The console converts the text 32 KiB at a time: an escape cut after
        # its ESC, and after ESC $, by the end of the first block.
        block = 32 * 1024
        filler = b"".join(b"%05d " % n + b"x" * 92 + b"\r\n" for n in range(block // 100 - 1))
        run = b"\x1b$B%K%e!<%9\x1b(B"
        bodies = [filler + b"y" * (block - cut - len(filler)) + run + b"\r\n" for cut in (1, 2)]
        consoles = [("ja_JP.UTF-8", [], "932 932 932 932"), OTHER_CONSOLES[1]]

        def article(body):
            def respond(request):
                if request is None:
                    return b"200 ready\r\n"
                return b"220 1 <m>\r\n" + body + b".\r\n" if request.startswith(b"ARTICLE") else b"205 bye.\r\n"
            return respond

        self.serve(*[article(body) for body in bodies for _ in consoles])
        for body in bodies:
            for locale, options, _ in consoles:
                with self.subTest(cut=body.index(b"\x1b") - block, options=options):
                    _, rows = self.run_in_console(b"logon 127.0.0.1\narticle 1\n", locale, options)
                    padding = body[len(filler):body.index(b"\x1b")].decode()
                    self.assertEqual(rows[-4:], [padding + "ニュース", ".", "", ">"])
                    self.assertEqual(len(rows), 2 + block // 100 - 1 + 4)

    def test_an_article_of_a_mebibyte_reaches_the_screen_whole(self):
        # About 10,000 lines, written in pieces that each end at a line end.
        line = sjis("本文の行です、表と予定。") + b" " + b"x" * 60
        body = b"".join(b"%05d " % n + line + b"\r\n" for n in range((1 << 20) // (len(line) + 8) + 1))
        self.assertGreaterEqual(len(body), 1 << 20)

        def article(request):
            if request is None:
                return b"200 ready\r\n"
            return b"220 1 <m>\r\n" + body + b".\r\n" if request.startswith(b"ARTICLE") else b"205 bye.\r\n"

        consoles = [(None, [], None), *OTHER_CONSOLES]
        self.serve(article, *[article for _ in consoles])
        stdin = b"logon 127.0.0.1\narticle 1\nexit\n"
        expected = screen_rows(self.run_tessavar(stdin).stdout)
        for locale, options, _ in consoles:
            with self.subTest(locale=locale, options=options):
                # At other code pages the text goes out through WriteConsoleW
                # in pieces of 32 KiB at most. Wine's console takes a
                # mebibyte in one call and Windows' own far less, so the
                # sizes are checked, not only the screen.
                writes = []
                _, rows = self.run_in_console(stdin, locale, options, console_writes=writes)
                self.assertEqual(len(rows), len(expected))
                self.assertEqual(rows, expected)
                if locale is not None:
                    self.assertGreater(len(writes), (1 << 20) // (32 << 10), writes[:10])
                    self.assertLessEqual(max(writes), 32 << 10)


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "articles")


def fixture(name) -> bytes:
    with open(os.path.join(FIXTURES, name + ".txt"), "rb") as f:
        return f.read()


def hdr_subject(article: bytes) -> bytes:
    """The Subject field of |article| as HDR gives it (RFC 3977, 8.3.2 and
    8.5.2): unfolded, each TAB a space, the name and the blanks after it
    gone."""
    head = article.split(b"\r\n\r\n", 1)[0]
    match = re.search(rb"(?mi)^subject:[ \t]*([^\r\n]*(?:\r\n[ \t][^\r\n]*)*)", head)
    return match.group(1).replace(b"\r\n", b"").replace(b"\t", b" ") if match else b""


def view_server(articles, hdr=False):
    """Serves the group g with |articles| (ARTICLE blocks) as 1 to n; with
    |hdr| it lists HDR and answers HDR Subject for a range."""
    selected = {"n": 1}

    def respond(request):
        if request is None:
            return b"200 news ready\r\n"
        word, _, argument = request.strip().partition(b" ")
        if hdr and word == b"CAPABILITIES":
            return b"101 caps\r\nVERSION 2\r\nREADER\r\nHDR\r\n.\r\n"
        if hdr and word == b"HDR":
            first, _, last = argument.split(b" ")[1].partition(b"-")
            numbers = range(int(first), min(int(last), len(articles)) + 1)
            return (b"225 hdr\r\n" + b"".join(b"%d %s\r\n" % (n, hdr_subject(articles[n - 1])) for n in numbers)
                    + b".\r\n")
        if word == b"GROUP":
            return b"211 %d 1 %d g\r\n" % (len(articles), len(articles))
        if word == b"STAT":
            selected["n"] = int(argument)
            return b"223 %d <m> ok\r\n" % selected["n"]
        if word == b"HEAD":
            head = articles[selected["n"] - 1].split(b"\r\n\r\n", 1)[0]
            return b"221 1 <m>\r\n" + head + b"\r\n.\r\n"
        if word == b"ARTICLE":
            return b"220 1 <m>\r\n" + articles[int(argument) - 1]
        # QUIT's reply is read up to its period.
        return b"205 bye.\r\n"

    return respond


@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class WindowsReadingView(TessavarTestCase):
    """The reading view at a console of code page 932 and of 65001: the
    screen shows the articles and subjects as their authors wrote them."""

    run_in_console = WindowsConsole.run_in_console

    def test_articles_and_subjects_show_as_written_at_932_and_65001(self):
        articles = [fixture("iso2022jp"), fixture("utf8-qp"), fixture("hostile")]
        stdin = (b"logon 127.0.0.1\ngroup g\ntitles\nsearchtitle " + sjis("文字") +
                 b"\narticle 1\narticle 2\narticle 3\nexit\n")
        consoles = [(None, [], False), ("ja_JP.UTF-8", ["--code-page", "65001"], False), (None, [], True)]
        self.serve(*[view_server(articles, hdr) for _, _, hdr in consoles])
        for locale, options, hdr in consoles:
            # The same screen whether STAT and HEAD or HDR gave the subjects.
            with self.subTest(locale=locale, hdr=hdr):
                # Each console starts with nothing read: the articles the
                # session before read would show read in its listings.
                if os.path.exists(self.newsrc_file):
                    os.remove(self.newsrc_file)
                _, rows = self.run_in_console(stdin, locale, options, view=True)
                # The prompt, then what the command printed (the input is a
                # file: no echo). titles, then searchtitle's two finds.
                self.assertEqual(rows[3:9], ["g>1  文字コードの話", "2  Re: 文字コード test",
                                             "3  title ^[]0;owned^G clear ^[[2J", "g>1  文字コードの話",
                                             "2  Re: 文字コード test", "g>Path: news.example.jp!not-for-mail"])
                for row in ["Subject: 文字コードの話", "丸数字は①②③、会社は㈱です。", ".emacs", "..",
                            "g>From: José <jose@example.org>", "こんにちは。長い行です。", "café 1+1=2",
                            "g>Subject: title ^[]0;owned^G clear ^[[2J", "invalid \ufffd\ufffd bytes"]:
                    self.assertIn(row, rows)
                self.assertNotIn("..emacs", rows)

    def test_each_set_of_the_iso_2022_jp_family_shows_as_windows_decodes_it(self):
        consoles = [(None, []), ("ja_JP.UTF-8", ["--code-page", "65001"])]
        self.serve(*[view_server([iso2022_family_article()]) for _ in consoles])
        for locale, options in consoles:
            with self.subTest(locale=locale):
                _, rows = self.run_in_console(b"logon 127.0.0.1\narticle 1\nexit\n", locale, options,
                                              view=True)
                expected = [windows for _, _, windows in ISO2022_FAMILY] + ["end"]
                start = next(i for i, row in enumerate(rows) if row.endswith("Subject: family"))
                self.assertEqual(rows[start + 4:start + 4 + len(expected)], expected, rows)
