"""The pager of the reading view at a real pseudo-terminal in a UTF-8 locale:
the output of a command typed at the prompt stops after each screenful of
the terminal's size with a question, which Space, Enter, q and Esc answer;
lines that wrap count their rows; a resize changes the page; q during a
listing leaves nothing of its replies for the next command; keys typed
ahead reach the next prompt; the log holds what the screen showed. Pipes,
scripts, --no-pager and TESSAVAR_PAGER=off get no question."""

import os
import signal
import subprocess
import termios
import unicodedata
import unittest

from harness import BINARY, BYE, GREETING, WINE, TessavarTestCase, title_listing
from terminal import Terminal

QUESTION_TEXT = "-- 続きあり (スペース: 次の画面  Enter: 次の行  q/Esc: 終わり) --"
QUESTION = QUESTION_TEXT.encode()
# After each answer the question is erased: the cursor back to the row's
# start, and the row cleared.
ERASED = QUESTION + b"\r\x1b[K"
ESC = b"\x1b"
# tests/e2e/windows/console_screen.cpp, built for Windows.
CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")


def question_at(columns: int) -> bytes:
    """The question on a screen `columns` wide: as much of it as fits in one
    column less, so that it never wraps."""
    shown, used = "", 0
    for c in QUESTION_TEXT:
        width = 2 if unicodedata.east_asian_width(c) in "WF" else 1
        if used + width > columns - 1:
            break
        shown, used = shown + c, used + width
    return shown.encode()


def article_reply(lines) -> bytes:
    return b"220 1 <m>\r\nSubject: s\r\n\r\n" + b"".join(line + b"\r\n" for line in lines) + b".\r\n"


def numbered(count: int) -> list:
    return [b"line %d" % n for n in range(1, count + 1)]


def article_server(lines):
    """The group g and its article 1, of `lines`; the view shows it as
    "Subject: s", an empty line, then the lines: two rows before them."""
    return [GREETING, b"211 1 1 1 g\r\n", article_reply(lines), BYE]


def shown_lines(lines) -> bytes:
    return b"".join(line + b"\r\n" for line in lines)


ARTICLE_HEAD = [b"Subject: s", b""]


@unittest.skipIf(WINE, "the Windows console's pager is driven in test_windows_escape")
class Pager(TessavarTestCase):
    def environment(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        for name in ("TESSAVAR_VIEW", "TESSAVAR_PAGER", "TESSAVAR_SJIS_TERMINAL"):
            env.pop(name, None)
        env["LC_ALL"] = "C.UTF-8"
        env.update(extra)
        return env

    def start(self, server, size, args=(), **env) -> Terminal:
        """The reader at a terminal of `size` (rows, columns), its log t.log,
        connected and in group g, at the prompt."""
        self.server = self.serve(server)
        terminal = Terminal(self.workdir, self.environment(**env), args, size=size)
        self.addCleanup(terminal.close)
        terminal.type_echoed(b"log t.log\nlogon 127.0.0.1\ngroup g\n")
        terminal.wait_for(b"g>")
        return terminal

    def run_command(self, terminal, command: bytes) -> int:
        """Types `command` at the prompt; returns where its output starts."""
        return terminal.type_echoed(command + b"\n")

    def answer(self, terminal, key: bytes, question: int, shown=QUESTION):
        """Types `key` once the terminal shows the `question`th question (as
        `shown`) and the reader waits for the answer (keys typed before the
        first question are typed ahead, not answers)."""
        terminal.wait_for_count(shown, question)
        terminal.wait_until_reading_keys()
        terminal.type(key)

    def finish(self, terminal) -> bytes:
        """Ends the session; returns the log."""
        terminal.type_echoed(b"exit\n")
        self.assertEqual(terminal.wait(), 0)
        with open(os.path.join(self.workdir, "t.log"), "rb") as log:
            return log.read()

    def test_space_enter_and_q_or_esc_answer_the_question_after_each_screenful(self):
        # A screen of 10 rows: 9 of output, then the question on the last.
        # Ctrl-C is a key at the question, not a signal.
        for end_key in (b"q", ESC, b"\x03"):
            with self.subTest(end_key=end_key):
                for server in self.servers:
                    server.close()
                terminal = self.start(article_server(numbered(40)), (10, 80))
                start = self.run_command(terminal, b"article 1")
                self.answer(terminal, b" ", 1)
                self.answer(terminal, b"\n", 2)
                self.answer(terminal, end_key, 3)
                end = terminal.wait_for(b"g>", start)
                expected = (shown_lines(ARTICLE_HEAD + numbered(7)) + ERASED + shown_lines(numbered(16)[7:])
                            + ERASED + b"line 17\r\n" + ERASED + b"g>")
                self.assertEqual(terminal.output[start:end], expected)
                log = self.finish(terminal)
                # What the screen showed, and never the question.
                self.assertTrue(log.endswith(b"g>article 1\r\n" + shown_lines(ARTICLE_HEAD + numbered(17))
                                             + b"g>exit\r\n"), log[-200:])

    def test_cursor_keys_at_the_question_are_no_answer_and_are_dropped(self):
        # An arrow, as ESC [ A and as ESC O B, then Space: one page on, and
        # nothing of the arrows reaches the next prompt.
        terminal = self.start(article_server(numbered(40)), (10, 80))
        start = self.run_command(terminal, b"article 1")
        self.answer(terminal, ESC + b"[A" + ESC + b"OB ", 1)
        self.answer(terminal, b"q", 2)
        end = terminal.wait_for(b"g>", start)
        self.assertEqual(terminal.output[start:end], shown_lines(ARTICLE_HEAD + numbered(16)[:7]) + ERASED
                         + shown_lines(numbered(16)[7:]) + ERASED + b"g>")
        log = self.finish(terminal)
        self.assertTrue(log.endswith(b"line 16\r\ng>exit\r\n"), log[-100:])

    def test_a_signal_during_the_question_leaves_the_terminal_in_its_own_modes(self):
        # SIGTERM while the reader waits for the answer, with the terminal in
        # its answering modes: however the reader ends, the terminal has its
        # line editing and echo back.
        terminal = self.start(article_server(numbered(40)), (10, 80))
        modes = terminal.modes()
        self.run_command(terminal, b"article 1")
        terminal.wait_for(QUESTION)
        terminal.wait_until_reading_keys()
        terminal.proc.send_signal(signal.SIGTERM)
        terminal.type(b" ")
        terminal.wait()
        self.assertEqual(terminal.modes()[3] & (termios.ICANON | termios.ECHO | termios.ISIG),
                         modes[3] & (termios.ICANON | termios.ECHO | termios.ISIG))

    def test_the_question_comes_only_when_the_output_is_longer_than_the_screen(self):
        # 10 rows: output of 9 rows fits above the prompt; 10 and 11 do not.
        for rows in (9, 10, 11):
            with self.subTest(rows=rows):
                for server in self.servers:
                    server.close()
                lines = numbered(rows - len(ARTICLE_HEAD))
                terminal = self.start(article_server(lines), (10, 80))
                start = self.run_command(terminal, b"article 1")
                shown = ARTICLE_HEAD + lines
                if rows > 9:
                    self.answer(terminal, b" ", 1)
                    expected = shown_lines(shown[:9]) + ERASED + shown_lines(shown[9:]) + b"g>"
                else:
                    expected = shown_lines(shown) + b"g>"
                end = terminal.wait_for(b"g>", start)
                self.assertEqual(terminal.output[start:end], expected)
                self.finish(terminal)

    def test_lines_that_wrap_take_their_rows(self):
        # A screen of 10 rows and 20 columns: 9 rows for output, 2 of them
        # the article's head, 7 for its lines. East Asian wide characters
        # take two columns; one that does not fit in the row's last column
        # starts the next row.
        cases = [
            (b"x" * 20, 7),
            (b"x" * 21, 3),
            (("あ" * 10).encode(), 7),
            (("あ" * 10 + "x").encode(), 3),
            (b"x" * 19 + "あ".encode(), 3),
            (b"x" * 41, 2),
        ]
        for line, per_page in cases:
            with self.subTest(line=line):
                for server in self.servers:
                    server.close()
                terminal = self.start(article_server([line] * 20), (10, 20))
                start = self.run_command(terminal, b"article 1")
                self.answer(terminal, b"q", 1, question_at(20))
                end = terminal.wait_for(b"g>", start)
                # The question cut to 19 columns, so that it takes one row.
                self.assertEqual(terminal.output[start:end], shown_lines(ARTICLE_HEAD + [line] * per_page)
                                 + question_at(20) + b"\r\x1b[Kg>")
                self.finish(terminal)

    def test_a_resized_terminal_gets_pages_of_its_new_size(self):
        terminal = self.start(article_server(numbered(60)), (10, 80))
        start = self.run_command(terminal, b"article 1")
        terminal.wait_for(QUESTION, start)
        terminal.resize(6, 80)
        self.answer(terminal, b" ", 1)
        terminal.wait_for_count(QUESTION, 2)
        terminal.resize(12, 80)
        self.answer(terminal, b" ", 2)
        self.answer(terminal, b"q", 3)
        end = terminal.wait_for(b"g>", start)
        self.assertEqual(terminal.output[start:end],
                         shown_lines(ARTICLE_HEAD + numbered(7)) + ERASED + shown_lines(numbered(12)[7:]) + ERASED
                         + shown_lines(numbered(23)[12:]) + ERASED + b"g>")
        self.finish(terminal)

    def test_q_during_a_listing_drains_its_replies_and_the_next_command_gets_its_own(self):
        terminal = self.start(title_listing(300), (6, 80))
        start = self.run_command(terminal, b"titles")
        self.answer(terminal, b"q", 1)
        at_prompt = terminal.wait_for(b"g>", start)
        self.assertEqual(terminal.output[start:at_prompt],
                         b"".join(b"%d  s%d\r\n" % (n, n) for n in range(1, 6)) + ERASED + b"g>")
        after = self.run_command(terminal, b"title 250")
        terminal.wait_for(b"g>", after)
        self.assertEqual(terminal.output[after:terminal.wait_for(b"g>", after)], b" s250\r\ng>")
        log = self.finish(terminal)
        received = self.server.received()
        # The listing stopped: it never asked for all 300, and what it asked
        # for was read before title's own request went out.
        self.assertLess(received.count(b"STAT "), 300)
        self.assertTrue(received.endswith(b"HEAD\r\nSTAT 250\r\nHEAD\r\nQUIT\r\n"), received[-80:])
        self.assertTrue(log.endswith(b"g>titles\r\n" + b"".join(b"%d  s%d\r\n" % (n, n) for n in range(1, 6))
                                     + b"g>title 250\r\n s250\r\ng>exit\r\n"), log[-200:])

    def test_keys_typed_ahead_and_lines_typed_at_the_question_reach_the_next_prompts_in_order(self):
        # "title 3" typed during the listing, before the first question;
        # "title 2" typed at the question: a line typed ahead takes every
        # key to its end, so its space turns no page; then q.
        terminal = self.start(title_listing(300), (6, 80))
        self.run_command(terminal, b"titles\ntitle 3")
        self.answer(terminal, b"title 2\nq", 1)
        terminal.wait_for(b"g> s3\r\ng> s2\r\ng>")
        log = self.finish(terminal)
        self.assertTrue(log.endswith(b"".join(b"%d  s%d\r\n" % (n, n) for n in range(1, 6))
                                     + b"g>title 3\r\n s3\r\ng>title 2\r\n s2\r\ng>exit\r\n"), log[-200:])

    def test_a_line_typed_ahead_that_begins_with_an_answer_is_no_answer(self):
        # "quit" typed while the article is fetched and shown, waiting at the
        # terminal when the first question comes: its q ends nothing, and it
        # runs after the article.
        terminal = self.start(article_server(numbered(40)), (10, 80))
        start = self.run_command(terminal, b"article 1\nquit")
        self.answer(terminal, b" ", 1)
        self.answer(terminal, b"q", 2)
        end = terminal.wait_for(b"205 bye\r\n>", start)
        self.assertTrue(terminal.output[start:end].endswith(
            shown_lines(numbered(16)[7:]) + ERASED + b"g>205 bye\r\n>"), terminal.output[start:end])
        log = self.finish(terminal)
        self.assertIn(b"line 16\r\ng>quit\r\n205 bye\r\n", log)

    def test_every_long_output_stops_at_the_screens_end(self):
        groups = b"".join(b"g%02d 10 1 y\r\n" % n for n in range(30))
        lister = [GREETING, b"211 1 1 1 g\r\n", b"215 list\r\n" + groups + b".\r\n", BYE]
        cases = [
            (b"help", [GREETING, b"211 1 1 1 g\r\n", BYE], "Tessavarコマンド一覧\r\n".encode()),
            (b"list", lister, b"215 list\r\n\r\ng00 10 1\r\n"),
            (b"search g", lister, b"g00 10 1\r\ng01 10 1\r\n"),
            (b"titles", title_listing(40), b"1  s1\r\n2  s2\r\n"),
            (b"searchtitle s", title_listing(40), b"1  s1\r\n2  s2\r\n"),
        ]
        for command, server, first in cases:
            with self.subTest(command=command):
                for old in self.servers:
                    old.close()
                terminal = self.start(server, (8, 80))
                start = self.run_command(terminal, command)
                end = terminal.wait_for(QUESTION, start)
                page = terminal.output[start:end]
                self.assertTrue(page.startswith(first), page)
                self.assertEqual(page.count(b"\r\n"), 7, page)
                self.answer(terminal, b"q", 1)
                terminal.wait_for(ERASED + b"g>", start)
                self.finish(terminal)

    def test_no_question_with_the_option_the_variable_or_in_a_script(self):
        cases = [((), {"TESSAVAR_PAGER": "off"}, b"article 1"), (("--no-pager",), {}, b"article 1"),
                 ((), {}, b"script s.txt")]
        self.write("s.txt", b"article 1\n")
        for args, env, command in cases:
            with self.subTest(args=args, env=env, command=command):
                for server in self.servers:
                    server.close()
                terminal = self.start(article_server(numbered(40)), (10, 80), args, **env)
                start = self.run_command(terminal, command)
                end = terminal.wait_for(b"line 40\r\ng>", start)
                self.assertNotIn(QUESTION, terminal.output[start:end])
                self.finish(terminal)

    def test_no_question_when_the_commands_come_through_a_pipe(self):
        # Standard output the terminal, the view on, but no keys to answer
        # with: the commands are piped in.
        self.serve(article_server(numbered(40)))
        terminal = Terminal(self.workdir, self.environment(), size=(10, 80),
                            stdin=b"logon 127.0.0.1\ngroup g\narticle 1\n")
        self.addCleanup(terminal.close)
        shown = terminal.finish()
        self.assertIn(b"g>" + shown_lines(ARTICLE_HEAD + numbered(40)) + b"g>", shown)
        self.assertNotIn(QUESTION, shown)

@unittest.skipIf(WINE, "the line editor is POSIX's")
class PagerWithLineEditor(TessavarTestCase):
    """The pager at a terminal of a known type, where the prompt's lines go
    through the line editor: the lines are typed one at a time, as the
    editor reads them."""

    environment = Pager.environment
    answer = Pager.answer

    def test_keys_typed_ahead_and_lines_typed_at_the_question_reach_the_next_prompts_in_order(self):
        self.server = self.serve(title_listing(300))
        terminal = Terminal(self.workdir, self.environment(TERM="xterm", HOME=self.workdir), (), size=(6, 80))
        self.addCleanup(terminal.close)
        for line, shown in ((b"log t.log\n", b">"), (b"logon 127.0.0.1\n", b"ready"), (b"group g\n", b"g>")):
            start = len(terminal.output)
            terminal.type(line)
            terminal.wait_for(shown, start)
        # "title 3" typed ahead during the listing, "title 2" at the question,
        # then q: both run after the listing, in that order.
        terminal.type(b"titles\ntitle 3\n")
        self.answer(terminal, b"title 2\nq", 1)
        terminal.wait_for(b"g>", terminal.wait_for(b" s2\r\n", terminal.wait_for(b" s3\r\n")))
        terminal.type(b"exit\n")
        self.assertEqual(terminal.wait(), 0)
        with open(os.path.join(self.workdir, "t.log"), "rb") as log:
            self.assertTrue(log.read().endswith(b"g>titles\r\n" + b"".join(b"%d  s%d\r\n" % (n, n) for n in range(1, 6))
                                                + b"g>title 3\r\n s3\r\ng>title 2\r\n s2\r\ng>exit\r\n"))


@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class WindowsConsolePager(TessavarTestCase):
    def test_space_and_q_answer_at_a_console_and_the_keys_typed_ahead_run_after(self):
        # The console's window is 10 rows high. Every line is typed before
        # the reader starts, so `exit` waits in the console's input when the
        # first question comes: it is typed ahead, and runs after the
        # article. The answers are typed once the question shows.
        self.serve(article_server(numbered(40)))
        self.write("input.txt", b"logon 127.0.0.1\ngroup g\narticle 1\nexit\n")
        env = {k: v for k, v in os.environ.items() if k not in ("TESSAVAR_VIEW", "TESSAVAR_PAGER")}
        subprocess.run([WINE, CONSOLE_SCREEN, "--type", "--window", "10", "--answer", "-- ", " q", "screen.txt",
                        "input.txt", BINARY], cwd=self.workdir, env=env, timeout=120, check=True)
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            rows = f.read().split("\n")[1:]
        self.assertEqual(rows, ["Tessavar 02", ">logon 127.0.0.1", "200 news ready", ">group g", "211 1 1 1 g",
                                "g>article 1", "Subject: s", ""] + ["line %d" % n for n in range(1, 17)]
                         + ["g>exit", "", ""])


if __name__ == "__main__":
    unittest.main()
