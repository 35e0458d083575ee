"""The Esc key in a real terminal: tmux runs the reader, Escape is typed
during a slow listing, and the terminal must be in its normal mode after."""

import os
import shlex
import subprocess
import time
import unittest

from harness import BINARY, WINE, TessavarTestCase, title_listing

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

    def test_escape_breaks_the_listing_and_leaves_the_terminal_as_it_was(self):
        # Every reply comes after a pause, so the listing is still running
        # when Escape is typed.
        server = self.serve(title_listing(ARTICLES, slow=True))

        d = self.workdir
        command = (f"stty -g > {d}/before; {shlex.quote(BINARY)}; stty -g > {d}/after; "
                   f"touch {d}/done; sleep 60")
        self.tmux("new-session", "-d", "-s", self.session, "-x", "100", "-y", "30", "bash", "--norc", "-c", command)
        self.wait_for(f"{d}/before")
        self.tmux("send-keys", "-t", self.session, "logon 127.0.0.1", "Enter")
        self.tmux("send-keys", "-t", self.session, "group g", "Enter")
        self.tmux("send-keys", "-t", self.session, "titles", "Enter")
        self.wait_for_screen("2  s2")
        self.tmux("send-keys", "-t", self.session, "Escape")
        self.wait_for_screen("break")
        # The prompt comes back once the replies still in flight have been
        # read.
        deadline = time.time() + 20
        while "g>" not in self.screen().split("break", 1)[1] and time.time() < deadline:
            time.sleep(0.1)
        self.assertIn("g>", self.screen().split("break", 1)[1])

        # Typing works normally again: the line is echoed and executed.
        self.tmux("send-keys", "-t", self.session, "exit", "Enter")
        self.wait_for(f"{d}/done")
        self.assertIn("g>exit", self.screen())
        with open(f"{d}/before") as before, open(f"{d}/after") as after:
            self.assertEqual(before.read(), after.read())

        received = server.received()
        self.assertTrue(received.endswith(b"QUIT\r\n"))
        # The listing stopped early: far fewer STATs than articles.
        self.assertLess(received.count(b"STAT "), ARTICLES)
