"""The Esc key in a real terminal. tmux runs the reader, keys are typed
during a slow listing: Escape ends it, an arrow key does not, a command runs
after it, and the terminal must be in its normal mode after. On a
pseudo-terminal of the test's own, keys are typed at chosen articles, byte by
byte."""

import os
import shlex
import signal
import subprocess
import termios
import threading
import time
import unittest

from harness import BINARY, INVALID, WINE, TessavarTestCase, title_listing

# These tests are of the bytes as received on a terminal; the reading view,
# on at a terminal by default, has tests of its own (test_reading_view.py).
os.environ["TESSAVAR_VIEW"] = "off"

ARTICLES = 200


@unittest.skipIf(WINE, "the Windows build asks Windows for the key state, which a terminal does not feed")
class EscapeKey(TessavarTestCase):
    def setUp(self):
        super().setUp()
        # A tmux server of this test's own, on a socket in its working
        # folder, so that runs side by side never meet.
        self.socket = os.path.join(self.workdir, "tmux")
        self.session = "tessavar-%d" % os.getpid()

    def tearDown(self):
        self.tmux("kill-server", check=False)
        super().tearDown()

    def tmux(self, *args, check=True) -> str:
        proc = subprocess.run(["tmux", "-S", self.socket, *args], capture_output=True, text=True,
                              check=check, timeout=10)
        return proc.stdout

    def wait_for(self, path, timeout=20):
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(path), f"{path} never appeared")

    def screen(self) -> str:
        return self.tmux("capture-pane", "-p", "-t", self.session)

    def wait_for_screen(self, text, timeout=20) -> str:
        deadline = time.time() + timeout
        while time.time() < deadline:
            shown = self.screen()
            if text in shown:
                return shown
            time.sleep(0.1)
        self.fail(f"{text!r} never shown; screen:\n{self.screen()}")

    def start(self, server_script):
        """Starts the reader in tmux, logged in to the server with group g
        selected and the log t.log open."""
        server = self.serve(server_script)
        d = self.workdir
        command = (f"stty -g > {d}/before; {shlex.quote(BINARY)}; stty -g > {d}/after; "
                   f"touch {d}/done; sleep 60")
        self.tmux("new-session", "-d", "-s", self.session, "-c", d, "-x", "100", "-y", "30",
                  "bash", "--norc", "-c", command)
        self.wait_for(f"{d}/before")
        for line in ("log t.log", "logon 127.0.0.1", "group g"):
            self.type(line, "Enter")
        return server

    def type(self, *keys):
        self.tmux("send-keys", "-t", self.session, *keys)

    def exit(self) -> bytes:
        """Ends the reader; returns its log."""
        self.type("exit", "Enter")
        self.wait_for(f"{self.workdir}/done")
        with open(f"{self.workdir}/t.log", "rb") as log:
            return log.read()

    def test_escape_breaks_the_listing_and_leaves_the_terminal_as_it_was(self):
        # Every reply comes after a pause, so the listing is still running
        # when Escape is typed.
        server = self.start(title_listing(ARTICLES, slow=True))
        self.type("titles", "Enter")
        self.wait_for_screen("2  s2")
        self.type("Escape")
        self.wait_for_screen("break")
        # The prompt comes back once the replies still in flight have been
        # read.
        deadline = time.time() + 20
        while "g>" not in self.screen().split("break", 1)[1] and time.time() < deadline:
            time.sleep(0.1)
        self.assertIn("g>", self.screen().split("break", 1)[1])

        # Typing works normally again: the line is echoed and executed.
        self.exit()
        self.assertIn("g>exit", self.screen())
        d = self.workdir
        with open(f"{d}/before") as before, open(f"{d}/after") as after:
            self.assertEqual(before.read(), after.read())

        received = server.received()
        self.assertTrue(received.endswith(b"QUIT\r\n"))
        # The listing stopped early: far fewer STATs than articles.
        self.assertLess(received.count(b"STAT "), ARTICLES)

    def test_an_arrow_key_does_not_break_the_listing_and_reaches_the_next_prompt(self):
        server = self.start(title_listing(ARTICLES, slow=True))
        self.type("titles", "Enter")
        self.wait_for_screen("2  s2")
        self.type("Up")
        # Several polls later the listing still runs; then Esc ends it.
        self.wait_for_screen("6  s6")
        self.type("Escape")
        self.wait_for_screen("break")
        # The arrow key begins the next line, as it would have at the prompt.
        self.type("Enter")
        log = self.exit()
        self.assertIn(b"\r\nbreak\r\ng>\x1b[A\r\n" + INVALID.replace(b"\n", b"\r\n") + b"g>exit\r\n", log)
        self.assertLess(server.received().count(b"STAT "), ARTICLES)

    def test_a_command_typed_during_a_listing_runs_after_it(self):
        articles = 20
        server = self.start(title_listing(articles, slow=True))
        self.type("titles", "Enter")
        self.wait_for_screen("2  s2")
        self.type("title 3", "Enter")
        self.wait_for_screen(f"{articles}  s{articles}")
        log = self.exit()
        listed = b"".join(b"%d  s%d\r\n" % (n, n) for n in range(1, articles + 1))
        self.assertEqual(log, b">logon 127.0.0.1\r\n200 news ready\r\n>group g\r\n211 20 1 20 g\r\ng>titles\r\n"
                         + listed + b"g>title 3\r\n s3\r\ng>exit\r\n")
        self.assertTrue(server.received().endswith(b"STAT 20\r\nHEAD\r\nSTAT 3\r\nHEAD\r\nQUIT\r\n"))

def echo_of(keys: bytes) -> bytes:
    """What a terminal in its default modes shows for typed keys: control
    keys as ^ and a letter, the end of a line as CR LF, the end-of-file key
    Ctrl-D nothing."""
    shown = bytearray()
    for key in keys:
        if key == 0x04:
            continue
        if key == 0x0A:
            shown += b"\r\n"
        elif key < 0x20:
            shown += b"^" + bytes([key + 0x40])
        else:
            shown.append(key)
    return bytes(shown)


class PseudoTerminal:
    """The reader on a pseudo-terminal of its own, its controlling terminal,
    in the modes a terminal starts in: lines edited by the terminal, keys
    echoed, Ctrl-C a signal."""

    def __init__(self, workdir):
        self.master, slave = os.openpty()
        self.proc = subprocess.Popen(["setsid", "--ctty", BINARY], stdin=slave, stdout=slave, stderr=slave,
                                     cwd=workdir)
        os.close(slave)
        self._shown = bytearray()
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:  # EIO: the reader and its terminal are gone
                data = b""
            with self._changed:
                self._shown += data
                self._changed.notify_all()
            if not data:
                return

    def wait_for(self, text: bytes, start=0, timeout=20) -> int:
        """Waits until the terminal shows `text` at or after `start`; returns
        where it ends."""
        deadline = time.time() + timeout
        with self._changed:
            while (at := self._shown.find(text, start)) < 0:
                if not self._changed.wait(deadline - time.time()):
                    raise AssertionError(f"{text!r} never shown; terminal: {bytes(self._shown)!r}")
            return at + len(text)

    def type(self, keys: bytes):
        """Types `keys` and waits for their echo, so that the terminal holds
        them before this returns."""
        with self._changed:
            start = len(self._shown)
        os.write(self.master, keys)
        self.wait_for(echo_of(keys), start)

    def type_while_polled(self, keys: bytes):
        """Types `keys`, without echo, as soon as the reader's Esc poll has the
        terminal in its own mode (or after 5 s if it never does)."""
        deadline = time.time() + 5
        while termios.tcgetattr(self.master)[3] & termios.ICANON and time.time() < deadline:
            time.sleep(0.0005)
        os.write(self.master, keys)

    def wait_until_waiting_for_the_server(self, shown: bytes):
        """Waits until the terminal shows `shown` and the reader, its Esc poll
        over, is blocked on its next receive: keys typed from then on reach
        the next poll, not the one before it."""
        self.wait_for(shown)
        deadline = time.time() + 20
        while time.time() < deadline:
            if termios.tcgetattr(self.master)[3] & termios.ICANON and self._blocked_in_receive():
                return
            time.sleep(0.001)
        raise AssertionError("the reader never waited for the server")

    def _blocked_in_receive(self) -> bool:
        with open(f"/proc/{self.proc.pid}/stat") as stat:
            if stat.read().rsplit(")", 1)[1].split()[0] != "S":
                return False
        # Where the kernel tells which call sleeps: recvfrom, which recv is.
        recvfrom = {"x86_64": "45", "aarch64": "207"}.get(os.uname().machine)
        try:
            with open(f"/proc/{self.proc.pid}/syscall") as syscall:
                return recvfrom is None or syscall.read().split()[0] == recvfrom
        except OSError:
            return True

    def blocked_signals(self) -> str:
        with open(f"/proc/{self.proc.pid}/status") as status:
            return next(line for line in status if line.startswith("SigBlk:"))

    def wait(self) -> int:
        return self.proc.wait(timeout=20)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=20)
        self._reader.join(timeout=20)
        os.close(self.master)


ESC = b"\x1b"
INVALID_LOG = INVALID.replace(b"\n", b"\r\n")
LISTED = b"g>titles\r\n1  s1\r\n2  s2\r\n"
LISTED_TO_THE_END = LISTED + b"3  s3\r\n4  s4\r\n"
LISTING_BROKEN = LISTED + b"break\r\n"


def logged_line(line: bytes) -> bytes:
    """The log of a line typed at the prompt of group g that is no command."""
    return b"g>" + line + b"\r\n" + (INVALID_LOG if line else b"")


@unittest.skipIf(WINE, "the Windows build asks Windows for the key state, which a terminal does not feed")
class EscapePoll(TessavarTestCase):
    """Keys typed at a terminal while `titles` lists the articles 1 to 4 of
    group g: the test types them before the server answers for article 2,
    once the reader has shown article 1 and waits for that answer, and the
    reader's poll after article 2 finds them. (The reader asks for article 2
    before article 1's answer has come: the request alone says nothing of
    where the reader stands.)"""

    def start(self, on_article_2) -> PseudoTerminal:
        # Cases of one test run one after another, each with a server of its own.
        for server in self.servers:
            server.close()

        def on_stat(number):
            if number == 2:
                terminal.wait_until_waiting_for_the_server(b"1  s1\r\n")
                on_article_2()

        self.server = self.serve(title_listing(4, on_stat=on_stat))
        terminal = PseudoTerminal(self.workdir)
        self.addCleanup(terminal.close)
        terminal.type(b"log t.log\nlogon 127.0.0.1\ngroup g\n")
        terminal.wait_for(b"211 4 1 4 g\r\ng>")
        return terminal

    def finish(self, terminal, listing_end: bytes, keys_after: bytes, then: bytes = b"") -> bytes:
        """Types `keys_after` once the listing has ended and the reader has
        shown `then` after the prompt (what a command typed ahead prints),
        then `exit`; returns the log."""
        terminal.wait_for(listing_end + b"g>" + then)
        terminal.type(keys_after + b"exit\n")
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
                terminal = self.start(lambda: terminal.type(keys))
                terminal.type(b"titles\n")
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
                terminal = self.start(lambda: terminal.type(keys))
                terminal.type(b"titles\n")
                log = self.finish(terminal, b"4  s4\r\n", b"", then=b" s1\r\ng>")
                self.assertLogged(log, LISTED_TO_THE_END + b"g>title 1\r\n s1\r\n")

    def test_a_sequence_split_after_its_esc_is_still_no_esc_key(self):
        def split_arrow():
            terminal.type(ESC)
            threading.Thread(target=terminal.type_while_polled, args=(b"[A",), daemon=True).start()

        terminal = self.start(split_arrow)
        terminal.type(b"titles\n")
        log = self.finish(terminal, b"4  s4\r\n", b"\n")
        self.assertLogged(log, LISTED_TO_THE_END + logged_line(ESC + b"[A"))

    def test_erase_keys_taken_by_the_poll_edit_the_line_as_the_terminal_would(self):
        # Keys that arrive while the poll has the terminal are not edited by
        # it: an erase of a character, of the line and of a word.
        for erase in (b"\x7f\x7f\x7f", b"\x15", b"\x17"):
            with self.subTest(erase=erase):
                def typed_with_erase():
                    terminal.type(b"ab" + ESC)
                    threading.Thread(target=terminal.type_while_polled, args=(erase + b"title 1\n",),
                                     daemon=True).start()

                terminal = self.start(typed_with_erase)
                terminal.type(b"titles\n")
                log = self.finish(terminal, b"4  s4\r\n", b"", then=b" s1\r\ng>")
                self.assertLogged(log, LISTED_TO_THE_END + b"g>title 1\r\n s1\r\n")

    def test_after_a_broken_listing_the_signal_mask_is_as_before_and_ctrl_c_ends_the_reader(self):
        terminal = self.start(lambda: terminal.type(ESC))
        before = terminal.blocked_signals()
        terminal.type(b"titles\n")
        terminal.wait_for(b"2  s2\r\nbreak\r\ng>")
        self.assertEqual(terminal.blocked_signals(), before)
        os.write(terminal.master, b"\x03")
        self.assertEqual(terminal.wait(), -signal.SIGINT)
