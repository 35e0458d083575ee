"""The Esc key at a real terminal: the reader runs on a pseudo-terminal in
its default modes while `titles` lists the articles of group g, and keys are
typed at chosen articles, byte by byte. A lone Esc ends the listing, every
other key reaches the next prompt, and the terminal is in its own modes
again after."""

import os
import termios
import threading
import time
import unittest

from harness import BINARY, INVALID, WINE, TessavarTestCase, title_listing
from terminal import Terminal

# These tests are of the bytes as received at a console; the reading view,
# on at a console by default, has tests of its own.
os.environ["TESSAVAR_VIEW"] = "off"

ESC = b"\x1b"
INVALID_LOG = INVALID.replace(b"\n", b"\r\n")
LISTED = b"g>titles\r\n1  s1\r\n2  s2\r\n"
LISTED_TO_THE_END = LISTED + b"3  s3\r\n4  s4\r\n"
LISTING_BROKEN = LISTED + b"break\r\n"


def logged_line(line: bytes) -> bytes:
    """The log of a line typed at the prompt of group g that is no command."""
    return b"g>" + line + b"\r\n" + (INVALID_LOG if line else b"")


class TypedAtStat:
    """Types |keys| at a terminal when the server gets the STAT of article
    |number|. The reader may ask for it before the test knows the terminal,
    so `on_stat` waits until `attach` has named it; `typed` is set once the
    keys are typed."""

    def __init__(self, number: int, keys: bytes):
        self.number, self.keys = number, keys
        self.typed = threading.Event()
        self._attached = threading.Event()
        self._terminal = None

    def on_stat(self, number):
        if number == self.number and self._attached.wait(20):
            self._terminal.type(self.keys)
            self.typed.set()

    def attach(self, terminal):
        self._terminal = terminal
        self._attached.set()


@unittest.skipIf(WINE, "the Windows build asks Windows for the key state, which a terminal does not feed")
class EscapePoll(TessavarTestCase):
    """Keys typed at a terminal while `titles` lists the articles 1 to 4 of
    group g: the test types them before the server answers for article 2,
    once the reader has shown article 1 and waits for that answer, and the
    reader's poll after article 2 finds them. (The reader asks for article 2
    before article 1's answer has come: the request alone says nothing of
    where the reader stands.)"""

    def start(self, on_article_2, articles=4, slow=False, modes=None) -> Terminal:
        # Cases of one test run one after another, each with a server of its own.
        for server in self.servers:
            server.close()

        def on_stat(number):
            if number == 2:
                terminal.wait_until_waiting_for_the_server(b"1  s1\r\n")
                on_article_2()

        self.server = self.serve(title_listing(articles, slow=slow, on_stat=on_stat))
        terminal = Terminal(self.workdir)
        self.addCleanup(terminal.close)
        if modes is not None:
            # The terminal's modes as the user set them, before anything is
            # typed.
            changed = terminal.modes()
            modes(changed)
            termios.tcsetattr(terminal.master, termios.TCSANOW, changed)
        terminal.type_echoed(b"log t.log\nlogon 127.0.0.1\ngroup g\n")
        terminal.wait_for(b"211 %d 1 %d g\r\ng>" % (articles, articles))
        return terminal

    def finish(self, terminal, listing_end: bytes, keys_after: bytes, then: bytes = b"") -> bytes:
        """Types `keys_after` once the listing has ended and the reader has
        shown `then` after the prompt (what a command typed ahead prints),
        then `exit`; returns the log."""
        terminal.wait_for(listing_end + b"g>" + then)
        terminal.type_echoed(keys_after + b"exit\n")
        self.assertEqual(terminal.wait(), 0)
        with open(os.path.join(self.workdir, "t.log"), "rb") as log:
            return log.read()

    def assertLogged(self, log: bytes, after_logon: bytes):
        self.assertEqual(log, b">logon 127.0.0.1\r\n200 news ready\r\n>group g\r\n211 4 1 4 g\r\n" + after_logon
                         + b"g>exit\r\n")

    def test_only_a_lone_esc_breaks_and_every_other_key_reaches_the_next_prompt(self):
        # An Esc counts when it is the last byte that has arrived (and no
        # other follows soon) or another Esc follows it. The poll reads 256
        # bytes at a time: Esc as the 256th byte is no reason to break, and
        # one after 256 bytes still counts.
        cases = [
            (b"q" + ESC, True, b"q"),
            (ESC + ESC, True, b""),
            (b"x" * 255 + ESC, True, b"x" * 255),
            (b"x" * 256 + ESC, True, b"x" * 256),
            (b"x" * 257 + ESC, True, b"x" * 257),
            (ESC + b"[A", False, ESC + b"[A"),
            (ESC + b"OA", False, ESC + b"OA"),
            (ESC + b"x", False, ESC + b"x"),
            (b"x" * 254 + ESC + b"[A", False, b"x" * 254 + ESC + b"[A"),
            (b"x" * 255 + ESC + b"[A", False, b"x" * 255 + ESC + b"[A"),
            (b"x" * 256 + ESC + b"[A", False, b"x" * 256 + ESC + b"[A"),
        ]
        for keys, breaks, typed_ahead in cases:
            with self.subTest(keys=keys):
                terminal = self.start(lambda: terminal.type_echoed(keys))
                terminal.type_echoed(b"titles\n")
                listing = LISTING_BROKEN if breaks else LISTED_TO_THE_END
                # The keys typed ahead begin the next line.
                log = self.finish(terminal, listing[len(LISTED) - len(b"2  s2\r\n"):], b"\n")
                self.assertLogged(log, listing + logged_line(typed_ahead))
                # A break comes after article 2, whatever the listing had
                # asked for beyond it by then.
                asked = self.server.received().count(b"STAT ")
                self.assertTrue(asked >= 2 if breaks else asked == 4, asked)

    def test_a_command_typed_during_a_listing_runs_after_it(self):
        # Ctrl-D on a line of its own reaches the poll as a NUL byte, which
        # must not cut the next line.
        for keys in (b"title 1\n", b"\x04title 1\n"):
            with self.subTest(keys=keys):
                terminal = self.start(lambda: terminal.type_echoed(keys))
                terminal.type_echoed(b"titles\n")
                log = self.finish(terminal, b"4  s4\r\n", b"", then=b" s1\r\ng>")
                self.assertLogged(log, LISTED_TO_THE_END + b"g>title 1\r\n s1\r\n")

    def test_a_sequence_split_after_its_esc_is_still_no_esc_key(self):
        def split_arrow():
            terminal.type_echoed(ESC)
            threading.Thread(target=terminal.type_while_polled, args=(b"[A",), daemon=True).start()

        terminal = self.start(split_arrow)
        terminal.type_echoed(b"titles\n")
        log = self.finish(terminal, b"4  s4\r\n", b"\n")
        self.assertLogged(log, LISTED_TO_THE_END + logged_line(ESC + b"[A"))

    def test_erase_keys_taken_by_the_poll_edit_the_line_as_the_terminal_would(self):
        # Keys that arrive while the poll has the terminal are not edited by
        # it: the erase of a character (a whole UTF-8 character under
        # IUTF8; at the start of a line it keeps the line before), of the
        # line being typed (only that one) and of a word (only with IEXTEN).
        def iutf8(modes):
            modes[0] |= getattr(termios, "IUTF8", 0o40000)  # Linux's value, where Python lacks the name

        def no_iexten(modes):
            modes[3] &= ~termios.IEXTEN

        # The Esc typed after the keys, which makes the poll wait for more
        # with the terminal in its own mode, is part of the line, as the
        # start of a key's sequence.
        cases = [
            (b"ab", b"\x7f\x7f\x7f", None, b""),
            (b"ab", b"\x15", None, b""),
            (b"ab", b"\x17", None, b""),
            ("a表".encode(), b"\x7f\x7f\x7f", iutf8, b""),
            (b"x\nab", b"\x7f\x7f\x7f\x7f", None, logged_line(b"x")),
            (b"x\nab", b"\x15", None, logged_line(b"x")),
            (b"x\nab cd", b"\x17\x17", None, logged_line(b"x")),
            (b"ab", b"\x17\n", no_iexten, logged_line(b"ab" + ESC + b"\x17")),
        ]
        for before, erase, modes, logged_before in cases:
            with self.subTest(before=before, erase=erase, modes=modes and modes.__name__):
                def typed_with_erase():
                    terminal.type_echoed(before + ESC)
                    threading.Thread(target=terminal.type_while_polled, args=(erase + b"title 1\n",),
                                     daemon=True).start()

                terminal = self.start(typed_with_erase, modes=modes)
                terminal.type_echoed(b"titles\n")
                log = self.finish(terminal, b"", b"", then=b" s1\r\ng>")
                self.assertLogged(log, LISTED_TO_THE_END + logged_before + b"g>title 1\r\n s1\r\n")

    def test_keys_typed_at_the_terminal_are_not_run_when_the_commands_are_piped_in(self):
        # Standard input is a pipe of commands; the terminal is only the
        # keyboard of the Esc poll, and the lines typed there are no
        # commands. The last piped command shows what ran before it.
        keys = TypedAtStat(2, b"title 3\n")
        server = self.serve(title_listing(4, on_stat=keys.on_stat))
        terminal = Terminal(self.workdir, stdin=b"logon 127.0.0.1\ngroup g\ntitles\ntitle 1\n")
        self.addCleanup(terminal.close)
        keys.attach(terminal)
        self.assertEqual(terminal.wait(), 0)
        self.assertTrue(keys.typed.is_set())
        self.assertIn(b"4  s4\r\ng> s1\r\ng>", terminal.output)
        self.assertNotIn(b"g> s3", terminal.output)
        received = server.received()
        self.assertEqual(received.count(b"STAT 3\r\n"), 1, received)
        self.assertTrue(received.endswith(b"STAT 4\r\nHEAD\r\nSTAT 1\r\nHEAD\r\nQUIT\r\n"), received)

    def test_escape_ends_a_slow_listing_and_the_terminal_gets_its_modes_back(self):
        # Every reply comes after a pause: the listing is still running when
        # Escape is typed, at whichever poll it reaches.
        articles = 200
        terminal = self.start(lambda: None, articles, slow=True)
        modes = terminal.modes()
        terminal.type_echoed(b"titles\n")
        terminal.wait_for(b"2  s2\r\n")
        terminal.type(ESC)
        # The prompt comes back once the replies still in flight are read;
        # the terminal is then in the modes it had, and a typed line is
        # echoed and run.
        at = terminal.wait_for(b"break\r\ng>")
        self.assertEqual(terminal.modes(), modes)
        terminal.type_echoed(b"exit\n")
        self.assertEqual(terminal.wait(), 0)
        self.assertEqual(terminal.output[at:], b"exit\r\n")
        received = self.server.received()
        self.assertTrue(received.endswith(b"QUIT\r\n"))
        # The listing stopped early: far fewer STATs than articles.
        self.assertLess(received.count(b"STAT "), articles)

    def test_after_a_broken_listing_the_signal_mask_is_as_before_and_ctrl_c_gives_a_fresh_prompt(self):
        terminal = self.start(lambda: terminal.type_echoed(ESC))
        before = terminal.blocked_signals()
        terminal.type_echoed(b"titles\n")
        at = terminal.wait_for(b"2  s2\r\nbreak\r\ng>")
        self.assertEqual(terminal.blocked_signals(), before)
        terminal.type(b"\x03")
        terminal.wait_for(b"^C\r\ng>", at)
        terminal.type_echoed(b"exit\n")
        self.assertEqual(terminal.wait(), 0)


@unittest.skipIf(WINE, "the Windows build asks Windows for the key state, which a terminal does not feed")
class InTheBackground(TessavarTestCase):
    def test_a_reader_in_the_background_leaves_the_terminal_to_the_job_in_the_foreground(self):
        # A shell with job control runs the reader in the background, its
        # commands from a file, while cat reads the terminal in the
        # foreground. Keys typed during the listing, an Esc last among them,
        # are cat's: the reader neither takes them nor changes the
        # terminal's modes (an Esc last makes a poll wait for more with the
        # terminal in its own mode, so a poll that ran would be seen).
        articles = 20
        keys = TypedAtStat(2, b"ab\x1b")
        server = self.serve(title_listing(articles, slow=True, on_stat=keys.on_stat))
        self.write("cmds", b"logon 127.0.0.1\ngroup g\ntitles\n")
        script = 'set -m; "$0" < cmds > out.txt & cat > foreground.txt; wait'
        terminal = Terminal(self.workdir, argv=["bash", "--norc", "-c", script, BINARY])
        self.addCleanup(terminal.close)
        keys.attach(terminal)
        self.assertTrue(keys.typed.wait(20), "the listing never reached article 2 within 20 s")
        modes_changed = 0
        deadline = time.monotonic() + 30
        while not server.sessions[0].done.is_set():
            self.assertLess(time.monotonic(), deadline, "the reader did not end within 30 s")
            if not terminal.modes()[3] & termios.ICANON:
                modes_changed += 1
            time.sleep(0.0002)
        self.assertEqual(modes_changed, 0, "the reader in the background changed the terminal's modes")
        terminal.type(b"\n\x04")
        self.assertEqual(terminal.wait(), 0)
        with open(os.path.join(self.workdir, "foreground.txt"), "rb") as f:
            self.assertEqual(f.read(), b"ab\x1b\n")
        with open(os.path.join(self.workdir, "out.txt"), "rb") as f:
            listing = b"".join(b"%d  s%d\n" % (n, n) for n in range(1, articles + 1))
            self.assertIn(b"g>" + listing + b"g>", f.read())
