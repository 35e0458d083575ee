"""The console in the terminal's character set: the reader runs on a
pseudo-terminal in a UTF-8 locale, and what it writes there must be the
UTF-8 that iconv makes of the Shift_JIS bytes it writes into a pipe. Lines
typed at that terminal reach the interpreter as Shift_JIS; file names typed
there name the files the user typed. ISO-2022-JP runs show as Japanese on
every terminal. Pipes and files keep their bytes."""

import os
import subprocess
import unittest

from harness import BYE, GREETING, HELP, INVALID, INVALID_HINT, WINE, TessavarTestCase, sjis, title_listing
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

    def shift_jis_locale(self) -> str:
        """A folder holding a Shift_JIS locale, ja_JP.SJIS, generated for the
        test (glibc warns that it is not ASCII-compatible, and makes it)."""
        folder = os.path.join(self.workdir, "locale")
        os.mkdir(folder)
        subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", "SHIFT_JIS",
                        os.path.join(folder, "ja_JP.SJIS")], capture_output=True, timeout=120)
        self.assertTrue(os.path.isdir(os.path.join(folder, "ja_JP.SJIS")), "localedef made no ja_JP.SJIS")
        return folder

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
        # A character with its first byte last in the block, ending it, and
        # starting the next; and a first byte alone at the end of a line. The
        # first bytes at the edges of their ranges: 表 (95 5C), 9F 40, E0 40,
        # F0 40 (a character of the user's own, which iconv gives as one of
        # Unicode's private ones), FA 40 and FC 4B.
        characters = [sjis("表"), b"\x9f\x40", b"\xe0\x40", b"\xf0\x40", b"\xfa\x40", b"\xfc\x4b"]
        leads = (BLOCK - 2, BLOCK - 1, BLOCK)
        cases = [(c, lead, b"x" * (lead - ARTICLE_START) + c + sjis("示") + b"\r\ny" + c[:1] + b"\r\n")
                 for c in characters for lead in leads]
        self.serve(*[article_server(body) for _, _, body in cases])
        for character, lead, body in cases:
            with self.subTest(character=character, lead=lead):
                shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n")
                filler = body[:lead - ARTICLE_START]
                self.assertShows(b"\n" + filler + iconv(character + sjis("示")) + b"\r\ny" + REPLACEMENT + b"\r\n"
                                 + ARTICLE_END, shown)

    def test_a_byte_without_meaning_is_one_replacement_and_the_rest_goes_on(self):
        # 80, A0 and FD to FF mean nothing in code page 932; 82 before a CR
        # starts no character; 85 40 is a pair that code page 932 leaves empty.
        body = b"a\x80b\xa0c\xfdd\xffe\x82\r\nf\x85\x40g" + sjis("字") + b"\r\n"
        self.serve(article_server(body))
        shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n")
        r = "\ufffd"
        self.assertShows(f"\r\n\r\na{r}b{r}c{r}d{r}e{r}\r\nf{r}g字\r\n".encode() + ARTICLE_END, shown)

    def test_an_unassigned_pair_is_one_replacement(self):
        # A first byte with a second that can follow it, where code page 932
        # has no character: one replacement for the two bytes, at the edges
        # of both ranges.
        pairs = (b"\xfc\x80", b"\x85\xfc", b"\x85\x40")
        self.serve(*[article_server(b"a" + pair + b"b\r\n") for pair in pairs])
        for pair in pairs:
            with self.subTest(pair=pair):
                shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n")
                self.assertShows(b"\r\n\r\na" + REPLACEMENT + b"b\r\n" + ARTICLE_END, shown)

    def test_a_text_whose_only_high_byte_is_0x80_is_converted(self):
        # Not taken for ASCII, which would go out as it is: the 0x80 is
        # shown as one replacement, in a reply line and in an article.
        self.serve([GREETING, b"211 1 1 1 a\x80b\r\n", b"220 1 <m>\r\nx\x80y\r\n.\r\n", BYE])
        shown = self.in_terminal(b"logon 127.0.0.1\ngroup g\narticle 1\n")
        self.assertShows(b">211 1 1 1 a" + REPLACEMENT + b"b\ng>x" + REPLACEMENT + b"y\r\n.\r\n\n", shown)

    def test_a_prompt_with_a_japanese_group_name_has_no_line_end(self):
        # The prompt is converted like every text, and goes out without an
        # end of line: the next output follows it on its row.
        self.serve([GREETING, b"211 1 1 1 g\r\n", BYE])
        shown = self.typed([b"logon 127.0.0.1", "group 表示".encode(), b"help"])
        self.assertShows("\n表示>".encode() + iconv(HELP), shown)

    def test_no_conversion_without_a_locale_in_shift_jis_or_when_the_variable_says_so(self):
        stdin = b"help\nbogus\n"
        piped = self.run_tessavar(stdin).stdout
        sjis_locale = {"LOCPATH": self.shift_jis_locale()}
        # The reading view writes the reader's own messages to the same
        # terminal, so they pass unchanged there too.
        for view in ("off", "on"):
            for locale, extra in ((None, {}), ("C", {}), ("POSIX", {}), ("ja_JP.SJIS", sjis_locale),
                                  (UTF8, {"TESSAVAR_SJIS_TERMINAL": "1"})):
                with self.subTest(view=view, locale=locale, **extra):
                    # At a terminal the view says what to do after the invalid command.
                    shown = piped.replace(INVALID, INVALID + INVALID_HINT) if view == "on" else piped
                    self.assertEqual(self.in_terminal(stdin, locale, TESSAVAR_VIEW=view, **extra), shown)

    def test_a_locale_named_but_not_installed_still_names_its_character_set(self):
        # None of these locales is installed: the character set is taken
        # from the name the environment chooses, LC_ALL before LC_CTYPE
        # before LANG, an empty one passed over; a modifier after '@' is no
        # part of it. An empty TESSAVAR_SJIS_TERMINAL opts nothing out.
        stdin = b"help\nbogus\n"
        piped = self.run_tessavar(stdin).stdout
        cases = [
            ({"LC_ALL": "xx_YY.UTF-8"}, True),
            ({"LC_ALL": "ja_JP.SJIS"}, False),
            ({"LC_ALL": "ja_JP"}, False),
            ({"LC_ALL": "xx_YY.UTF-8@euro"}, True),
            ({"LC_ALL": "xx_YY.UTF-8", "LC_CTYPE": "xx_YY.SJIS", "LANG": "xx_YY.SJIS"}, True),
            ({"LC_ALL": "xx_YY.SJIS", "LC_CTYPE": "xx_YY.UTF-8", "LANG": "xx_YY.UTF-8"}, False),
            ({"LC_CTYPE": "xx_YY.UTF-8", "LANG": "xx_YY.SJIS"}, True),
            ({"LC_CTYPE": "xx_YY.SJIS", "LANG": "xx_YY.UTF-8"}, False),
            ({"LC_ALL": "", "LC_CTYPE": "xx_YY.UTF-8", "LANG": "xx_YY.SJIS"}, True),
            ({"LC_ALL": "", "LC_CTYPE": "", "LANG": "xx_YY.UTF-8"}, True),
            ({"LC_ALL": "xx_YY.UTF-8", "TESSAVAR_SJIS_TERMINAL": ""}, True),
            ({"LC_ALL": "xx_YY.UTF-8", "TESSAVAR_SJIS_TERMINAL": "yes"}, False),
        ]
        for variables, converts in cases:
            with self.subTest(**variables):
                shown = self.in_terminal(stdin, None, **variables)
                self.assertEqual(shown, iconv(piped) if converts else piped)

    def test_a_japanese_keyword_typed_in_utf8_finds_the_shift_jis_subject(self):
        subjects = {1: sjis("ソフトの能力"), 2: sjis("ソフトの予定"), 3: b"plain"}
        server = self.serve(title_listing(3, subject=lambda n: subjects[n]))
        shown = self.typed([b"logon 127.0.0.1", b"group g", "searchtitle 予定".encode()])
        self.assertShows("g>2  ソフトの予定\ng>".encode(), shown)
        self.assertNotIn("能力".encode(), shown)
        self.assertTrue(server.received().endswith(b"STAT 3\r\nHEAD\r\nQUIT\r\n"))

    def test_a_line_that_code_page_932_cannot_write_is_refused(self):
        # An emoji and an é, which code page 932 lacks, a byte that is no
        # UTF-8, a character that the line's own end cuts; each line would
        # print "0groups" if it ran. The log is Shift_JIS: each such
        # character is one '?' there.
        cases = [
            ("search 😀".encode(), b"search ?"),
            ("search é".encode(), b"search ?"),
            (b"search \xff", b"search ?"),
            (b"search \xe8\xa1", b"search ?"),
            ("search é😀x表".encode(), b"search ??x" + sjis("表")),
        ]
        for line, logged in cases:
            with self.subTest(line=line):
                shown = self.typed([b"log t.log", line])
                self.assertShows(b">" + iconv(INVALID) + b">", shown)
                self.assertNotIn(b"groups", shown)
                with open(os.path.join(self.workdir, "t.log"), "rb") as f:
                    self.assertEqual(f.read(), b">" + logged + b"\r\n" + INVALID.replace(b"\n", b"\r\n") + b">exit\r\n")

    def test_a_line_cut_at_its_bound_inside_a_character_runs_without_it(self):
        # 511 bytes end inside 表 (E8 A1 A8): the line runs without it, and
        # the rest of the line is dropped as for any over-long line.
        for kept in (0, 1, 2):
            with self.subTest(bytes_of_the_character_kept=kept):
                line = b"search " + b"x" * (504 - kept) + "表".encode() + b"yy"
                shown = self.typed([b"log t.log", line])
                keyword = b"x" * (504 - kept)
                self.assertShows(b">0groups\n>", shown)
                with open(os.path.join(self.workdir, "t.log"), "rb") as f:
                    self.assertEqual(f.read(), b">search " + keyword + b"\r\n0groups\r\n>exit\r\n")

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

    def test_typed_names_open_the_files_of_the_bytes_typed(self):
        # Code page 932 maps each of these onto a character of its own (〜
        # and ～, ¥ and \\, ...): the name typed, not its way back, names
        # the file, for the log, a script, and the start-up script.
        for character in "〜‖−¢£¬—¥‾":
            with self.subTest(character=character):
                for name in os.listdir(self.workdir):
                    os.remove(os.path.join(self.workdir, name))
                script = f"s{character}.txt"
                self.write(script.encode(), b"bogus\n")
                shown = self.typed([f"log a{character}b.txt".encode(), f"script {script}".encode()])
                self.assertShows(b"bogus\n" + iconv(INVALID) + b">", shown)
                self.assertEqual(sorted(os.listdir(self.workdir)), sorted([f"a{character}b.txt", script]))
                shown = self.typed([], args=[script.encode()])
                self.assertShows(b"\nbogus\n" + iconv(INVALID) + b">", shown)

    def test_a_start_up_script_that_code_page_932_cannot_name_is_refused(self):
        # Its line would name "?.txt", a file that exists; nothing runs.
        self.write("?.txt", b"bogus\n")
        shown = self.typed([], args=["😀.txt".encode()])
        self.assertEqual(shown, b"Tessavar 02\n>script ?.txt\n>")

    def test_a_name_in_a_script_is_the_scripts_own_bytes_at_any_terminal(self):
        # The same script at a UTF-8 terminal and with its input a pipe: its
        # Shift_JIS name opens the file of those bytes both times.
        name = sjis("記録.txt")
        self.write("s.txt", b"log " + name + b"\nbogus\n")
        for how in ("typed at the terminal", "piped"):
            with self.subTest(how):
                path = os.path.join(self.workdir.encode(), name)
                if os.path.exists(path):
                    os.remove(path)
                if how == "piped":
                    self.in_terminal(b"script s.txt\n")
                else:
                    self.typed([b"script s.txt"])
                # Typed, the log ends with the typed exit.
                logged = b"bogus\r\n" + INVALID.replace(b"\n", b"\r\n") + (b"" if how == "piped" else b">exit\r\n")
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), logged)
                self.assertEqual(sorted(os.listdir(self.workdir.encode())), sorted([b"s.txt", name]))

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

    def test_runs_that_end_early_or_hold_what_has_no_character(self):
        # What each article line shows at a UTF-8 terminal; r is one
        # replacement character.
        r = "\ufffd"
        cases = [
            ("a lone CR ends a run", b"\x1b$B%K\r%K\r\n", "ニ\r%K\r\n"),
            ("a pair with 0x7E", b"\x1b$B!~\"~\x1b(B\r\n", "◇◯\r\n"),
            ("an odd byte before a space", b"\x1b$B%K% %K\x1b(B x\r\n", f"ニ{r} ニ x\r\n"),
            ("an odd byte before ESC ( B", b"\x1b$B%K%\x1b(Bx\r\n", f"ニ{r}x\r\n"),
            ("a first byte before ESC ( B", b"a\x95\x1b(B" + sjis("表") + b"\r\n", f"a{r}表\r\n"),
            ("a first byte before ESC $ B", b"a\x95\x1b$B%K\x1b(B\r\n", f"a{r}ニ\r\n"),
            ("an unassigned pair", b"a\x1b$B\"/%K\x1b(Bb\r\n", f"a{r}ニb\r\n"),
        ]
        self.serve(*[article_server(body) for _, body, _ in cases])
        for what, body, text in cases:
            with self.subTest(what):
                shown = self.in_terminal(b"logon 127.0.0.1\narticle 1\n")
                # The line, then the "." line in Shift_JIS: nothing held back
                # is shown again, and the prompt follows.
                self.assertShows(b"\r\n\r\n" + text.encode() + ARTICLE_END, shown)

    def test_a_text_that_ends_inside_an_escape_or_a_pair(self):
        # A reply line is a text of its own: an escape cut by its end shows
        # as its bytes, a half pair as one replacement, and the prompt after
        # it is Shift_JIS again.
        r = "\ufffd"
        cases = [(b"x\x1b", "x\x1b"), (b"x\x1b$", "x\x1b$"), (b"\x1b$B%K%", f"ニ{r}"), (b"\x1b$B%K", "ニ")]
        self.serve(*[[GREETING, b"211 1 1 1 " + end + b"\r\n", BYE] for end, _ in cases])
        for end, text in cases:
            with self.subTest(end=end):
                shown = self.in_terminal(b"logon 127.0.0.1\ngroup %K\n")
                self.assertShows(b">211 1 1 1 " + text.encode() + b"\n%K>", shown)

    def test_pipes_and_the_log_keep_the_designations_as_received(self):
        self.serve(article_server(JIS_BODY))
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\narticle 1\n")
        self.assertIn(b">Subject: s\r\n\r\n" + JIS_BODY + ARTICLE_END, result.stdout)
        self.assertIn(JIS_BODY, result.file("t.log"))

