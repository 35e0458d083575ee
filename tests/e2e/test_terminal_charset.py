"""The console in the terminal's character set: the reader runs on a
pseudo-terminal in a UTF-8 locale, and what it writes there must be the
UTF-8 that iconv makes of the Shift_JIS bytes it writes into a pipe. Lines
typed at that terminal reach the interpreter as Shift_JIS; file names typed
there name the files the user typed. ISO-2022-JP runs show as Japanese on
every terminal. Pipes and files keep their bytes."""

import os
import subprocess
import unittest

from harness import BYE, GREETING, HELP, INVALID, WINE, TessavarTestCase, sjis, title_listing
from terminal import Terminal

# These tests are of the bytes as received on a terminal; the reading view,
# on at a terminal by default, has tests of its own (test_reading_view.py).
os.environ["TESSAVAR_VIEW"] = "off"

# Glibc's own UTF-8 locale, which every Debian has.
UTF8 = "C.UTF-8"
# The text is converted this many bytes at a time, each block written on
# its own (platform/posix/terminal_charset.cpp).
BLOCK = 32 * 1024
REPLACEMENT = "\ufffd".encode()


def iconv(data: bytes, source="CP932") -> bytes:
    """What iconv makes of Shift_JIS bytes in UTF-8: the reference."""
    return subprocess.run(["iconv", "-f", source, "-t", "UTF-8"], input=data, capture_output=True,
                          check=True, timeout=10).stdout


def article_reply(body: bytes) -> bytes:
    return b"220 1 <m>\r\nSubject: s\r\n\r\n" + body + b".\r\n"


def article_server(body: bytes):
    """Replies to logon and `article 1` with |body|."""
    return [GREETING, article_reply(body), BYE]


# The console's write of an article: the text after its status line, with
# the "." line.
ARTICLE_START = len(b"Subject: s\r\n\r\n")
ARTICLE_END = b".\r\n\n>"


class TerminalTestCase(TessavarTestCase):
    def assertShows(self, part: bytes, shown: bytes):
        """|part| somewhere in what the terminal showed; a failure shows
        where the two part ways, not megabytes of filler."""
        if part in shown:
            return
        low, high = 0, len(part)  # the longest start of |part| that was shown
        while low < high:
            middle = (low + high + 1) // 2
            low, high = (middle, high) if part[:middle] in shown else (low, middle - 1)
        common = low
        self.fail(f"not shown: {part[common:common + 120]!r} after {part[max(0, common - 60):common]!r}; "
                  f"the terminal's end: {shown[-200:]!r}")

    def environment(self, locale=UTF8, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env.pop("TESSAVAR_SJIS_TERMINAL", None)
        if locale is not None:
            env["LC_ALL"] = locale
        env.update(extra)
        return env

    def in_terminal(self, stdin: bytes, locale=UTF8, args=(), **extra) -> bytes:
        """The terminal's bytes of a session fed through a pipe."""
        terminal = Terminal(self.workdir, self.environment(locale, **extra), args, stdin=stdin, raw=True)
        self.addCleanup(terminal.close)
        return terminal.finish()

    def typed(self, lines, locale=UTF8, args=()) -> bytes:
        """The terminal's bytes of a session typed at it, one line after each
        prompt ("g>" for a line that selects g)."""
        terminal = Terminal(self.workdir, self.environment(locale), args, raw=True)
        self.addCleanup(terminal.close)
        terminal.wait_for(b">")
        for line in lines:
            prompts = terminal.output.count(b">")
            terminal.type(line + b"\n")
            terminal.wait_for_count(b">", prompts + 1)
        terminal.type(b"exit\n")
        return terminal.finish()


@unittest.skipIf(WINE, "the Windows build has a console of its own (test_windows_console)")
class TerminalCharset(TerminalTestCase):
    def test_help_and_a_shift_jis_article_are_the_utf8_that_iconv_gives(self):
        # Second bytes 0x5C in 表 and ソ, half-width katakana, and 0x5C and
        # 0x7E themselves.
        body = sjis("表とソフト、ｶﾀｶﾅ") + b" \\~\r\n" + sjis("本文") + b"\r\n"
        stdin = b"help\nbogus\nlogon 127.0.0.1\narticle 1\n"
        self.serve(article_server(body), article_server(body))
        piped = self.run_tessavar(stdin).stdout
        self.assertIn(HELP, piped)
        shown = self.in_terminal(stdin)
        self.assertEqual(shown, iconv(piped))
        self.assertShows("表とソフト、ｶﾀｶﾅ \\~\r\n本文\r\n".encode(), shown)

    def test_a_character_cut_by_a_block_end_comes_out_whole(self):
        # 表 (95 5C) with its first byte last in the block, ending it, and
        # starting the next; and a first byte alone at the end of a line.
        leads = (BLOCK - 2, BLOCK - 1, BLOCK)
        bodies = [b"x" * (lead - ARTICLE_START) + sjis("表示") + b"\r\ny\x95\r\n" for lead in leads]
        self.serve(*[article_server(body) for body in bodies])
        for lead, body in zip(leads, bodies):
            with self.subTest(lead=lead):
                shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n")
                filler = body[:lead - ARTICLE_START]
                self.assertShows(b"\n" + filler + "表示\r\ny".encode() + REPLACEMENT + b"\r\n" + ARTICLE_END, shown)

    def test_a_byte_without_meaning_is_one_replacement_and_the_rest_goes_on(self):
        # 80, A0 and FD to FF mean nothing in code page 932; 82 before a CR
        # starts no character; 85 40 is a pair that code page 932 leaves empty.
        body = b"a\x80b\xa0c\xfdd\xffe\x82\r\nf\x85\x40g" + sjis("字") + b"\r\n"
        self.serve(article_server(body))
        shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n")
        r = "\ufffd"
        self.assertShows(f"\r\n\r\na{r}b{r}c{r}d{r}e{r}\r\nf{r}g字\r\n".encode() + ARTICLE_END, shown)

    def shift_jis_locale(self) -> str:
        """A folder holding a Shift_JIS locale, ja_JP.SJIS, generated for the
        test (glibc warns that it is not ASCII-compatible, and makes it)."""
        folder = os.path.join(self.workdir, "locale")
        os.mkdir(folder)
        subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", "SHIFT_JIS",
                        os.path.join(folder, "ja_JP.SJIS")], capture_output=True, timeout=120)
        self.assertTrue(os.path.isdir(os.path.join(folder, "ja_JP.SJIS")), "localedef made no ja_JP.SJIS")
        return folder

    def test_no_conversion_without_a_locale_in_shift_jis_or_when_the_variable_says_so(self):
        stdin = b"help\nbogus\n"
        piped = self.run_tessavar(stdin).stdout
        sjis_locale = {"LOCPATH": self.shift_jis_locale()}
        for locale, extra in ((None, {}), ("C", {}), ("POSIX", {}), ("ja_JP.SJIS", sjis_locale),
                              (UTF8, {"TESSAVAR_SJIS_TERMINAL": "1"})):
            with self.subTest(locale=locale, **extra):
                self.assertEqual(self.in_terminal(stdin, locale, **extra), piped)

    def test_a_locale_named_but_not_installed_still_names_its_character_set(self):
        shown = self.in_terminal(b"bogus\n", "xx_YY.UTF-8")
        self.assertEqual(shown, b"Tessavar 02\n>" + iconv(INVALID) + b">")

    def test_a_japanese_keyword_typed_in_utf8_finds_the_shift_jis_subject(self):
        subjects = {1: sjis("ソフトの能力"), 2: sjis("ソフトの予定"), 3: b"plain"}
        server = self.serve(title_listing(3, subject=lambda n: subjects[n]))
        shown = self.typed([b"logon 127.0.0.1", b"group g", "searchtitle 予定".encode()])
        self.assertShows("g>2  ソフトの予定\ng>".encode(), shown)
        self.assertNotIn("能力".encode(), shown)
        self.assertTrue(server.received().endswith(b"STAT 3\r\nHEAD\r\nQUIT\r\n"))

    def test_a_line_that_code_page_932_cannot_write_is_refused(self):
        # An emoji and an é, which code page 932 lacks, and a byte that is no
        # UTF-8; each line would print "0groups" if it ran.
        for line in ["search 😀".encode(), "search é".encode(), b"search \xff"]:
            with self.subTest(line=line):
                shown = self.typed([b"log t.log", line])
                self.assertShows(b">" + iconv(INVALID) + b">", shown)
                self.assertNotIn(b"groups", shown)
                # The log is Shift_JIS; each such character is a '?' there.
                with open(os.path.join(self.workdir, "t.log"), "rb") as f:
                    self.assertEqual(f.read(), b">search ?\r\n" + INVALID.replace(b"\n", b"\r\n") + b">exit\r\n")

    def test_typed_file_names_name_the_files_the_user_typed(self):
        # A script named in UTF-8 holding Shift_JIS commands, run from a line
        # typed in UTF-8 and from the command line; the log typed the same way.
        script = "手順.txt".encode()
        self.write(script, b"search " + sjis("表") + b"\nbogus\n")
        shown = self.typed(["log 記録.txt".encode(), b"script " + script])
        self.assertShows("ログファイル:記録.txt記録開始\n".encode(), shown)
        self.assertShows(">search 表\n0groups\nbogus\n無効なコマンド\n>".encode(), shown)
        with open(os.path.join(self.workdir, "記録.txt"), "rb") as f:
            log = f.read()
        self.assertEqual(log, b">script " + sjis("手順.txt") + b"\r\nsearch " + sjis("表") + b"\r\n0groups\r\nbogus\r\n"
                         + INVALID.replace(b"\n", b"\r\n") + b">exit\r\n")
        self.assertEqual(sorted(os.listdir(self.workdir)), sorted(["手順.txt", "記録.txt"]))

        shown = self.typed([], args=[script])
        self.assertShows(">script 手順.txt\nsearch 表\n0groups\n".encode(), shown)

    def test_through_pipes_and_into_files_the_bytes_stay_shift_jis(self):
        # Standard input a pipe: the typed bytes are the interpreter's, and
        # file names are used as they are, though the terminal converts.
        name = sjis("記録")
        shown = self.in_terminal(b"log " + name + b"\nsearch " + sjis("表") + b"\n")
        self.assertShows("ログファイル:記録記録開始\n>0groups\n".encode(), shown)
        with open(os.path.join(self.workdir.encode(), name), "rb") as f:
            self.assertEqual(f.read(), b">search " + sjis("表") + b"\r\n0groups\r\n")


# An ISO-2022-JP article: JIS X 0208 by ESC $ B and ESC $ @, half-width
# katakana by ESC ( I, back by ESC ( B and ESC ( J, a line that never goes
# back (the next line must be plain again), an escape sequence that is no
# designation, and Shift_JIS beside it.
JIS_LINES = [
    (b"\x1b$B%K%e!<%9\x1b(B news", "ニュース news"),
    (b"\x1b$@F|K\\8l\x1b(J!", "日本語!"),
    (b"\x1b(I6@6E\x1b(B kana", "ｶﾀｶﾅ kana"),
    (b"open \x1b$BL$=*N;", "open 未終了"),
    (b"plain %K", "plain %K"),
    (b"\x1b[1mbold\x1b[0m " + sjis("表"), "\x1b[1mbold\x1b[0m 表"),
]
JIS_BODY = b"".join(wire + b"\r\n" for wire, _ in JIS_LINES)
JIS_SHOWN = "".join(text + "\r\n" for _, text in JIS_LINES)


@unittest.skipIf(WINE, "the Windows build has a console of its own (test_windows_console)")
class Iso2022Jp(TerminalTestCase):
    def test_an_iso_2022_jp_article_reads_as_japanese_in_every_terminal(self):
        locales = ((UTF8, str.encode), ("C", lambda text: text.encode("cp932")))
        group = [GREETING, b"211 1 1 1 \x1b$B%K\r\n", BYE]
        self.serve(*[session for _ in locales for session in (article_server(JIS_BODY), group)])
        for locale, encode in locales:
            with self.subTest(locale=locale):
                shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\nquit\nlogon 127.0.0.1\ngroup g\n", locale)
                self.assertShows(encode("\r\n\r\n" + JIS_SHOWN) + ARTICLE_END, shown)
                # A designation left open in a reply does not reach the prompt.
                self.assertTrue(shown.endswith(encode("\n>211 1 1 1 ニ\ng>")), shown[-40:])

    def test_a_designation_cut_by_a_block_end_still_designates(self):
        run = b"\x1b$B%K%e!<%9\x1b(B"
        cuts = range(len(run) + 1)
        self.serve(*[article_server(b"x" * (BLOCK - ARTICLE_START - cut) + run + b"\r\n") for cut in cuts])
        for cut in cuts:
            with self.subTest(cut=cut):
                filler = b"x" * (BLOCK - ARTICLE_START - cut)
                shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n")
                self.assertShows(b"\n" + filler + "ニュース\r\n".encode() + ARTICLE_END, shown)

    def test_pipes_and_the_log_keep_the_designations_as_received(self):
        self.serve(article_server(JIS_BODY))
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\narticle 1\n")
        self.assertIn(b">Subject: s\r\n\r\n" + JIS_BODY + ARTICLE_END, result.stdout)
        self.assertIn(JIS_BODY, result.file("t.log"))

