"""The Esc key in a real terminal: tmux runs the reader, Escape is typed
during a slow listing, and the terminal must be in its normal mode after."""

import os
import shlex
import subprocess
import time
import unittest

from harness import BINARY, WINE, TessavarTestCase

GREETING = b"200 news ready\r\n"
ARTICLES = 200


def tmux(*args, check=True) -> str:
    proc = subprocess.run(["tmux", "-L", "tessavar-test", *args], capture_output=True, text=True,
                          check=check, timeout=10)
    return proc.stdout


@unittest.skipIf(WINE, "the Windows build asks Windows for the key state, which a terminal does not feed")
class EscapeKey(TessavarTestCase):
    def tearDown(self):
        tmux("kill-server", check=False)
        super().tearDown()

    def wait_for(self, path, timeout=20):
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(path), f"{path} never appeared")

    def screen(self) -> str:
        return tmux("capture-pane", "-p", "-t", "t")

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
        selected = {"article": 0}

        def respond(request):
            if request is None:
                return GREETING
            word, _, argument = request.strip().partition(b" ")
            if word == b"GROUP":
                return b"211 %d 1 %d g\r\n" % (ARTICLES, ARTICLES)
            if word == b"STAT":
                selected["article"] = int(argument)
                return [b"223 %d <m> ok\r\n" % selected["article"]]
            if word == b"HEAD":
                return [b"221 %d <m>\r\nSubject: s%d\r\n.\r\n" % (selected["article"], selected["article"])]
            return b"205 bye.\r\n"

        server = self.serve(respond)

        d = self.workdir
        command = (f"stty -g > {d}/before; {shlex.quote(BINARY)}; stty -g > {d}/after; "
                   f"touch {d}/done; sleep 60")
        tmux("new-session", "-d", "-s", "t", "-x", "100", "-y", "30", "bash", "--norc", "-c", command)
        self.wait_for(f"{d}/before")
        tmux("send-keys", "-t", "t", "logon 127.0.0.1", "Enter")
        tmux("send-keys", "-t", "t", "group g", "Enter")
        tmux("send-keys", "-t", "t", "titles", "Enter")
        self.wait_for_screen("2  s2")
        tmux("send-keys", "-t", "t", "Escape")
        shown = self.wait_for_screen("break")
        self.assertIn("g>", shown.split("break", 1)[1])

        # Typing works normally again: the line is echoed and executed.
        tmux("send-keys", "-t", "t", "exit", "Enter")
        self.wait_for(f"{d}/done")
        self.assertIn("g>exit", self.screen())
        with open(f"{d}/before") as before, open(f"{d}/after") as after:
            self.assertEqual(before.read(), after.read())

        received = server.received()
        self.assertTrue(received.endswith(b"QUIT\r\n"))
        # The listing stopped early: far fewer STATs than articles.
        self.assertLess(received.count(b"STAT "), ARTICLES)
