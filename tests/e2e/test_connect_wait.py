"""A connect that the server never answers (its SYNs dropped: a listener
whose queue one unaccepted connection fills): it ends at TESSAVAR_TIMEOUT
as a refused one does, Ctrl-C and Esc end it sooner at a terminal (and Esc
at the Windows console), each with its line in the reading view, and a name
whose first address is never answered reaches its second."""

import os
import socket
import select
import subprocess
import time
import unittest

from harness import BINARY, BYE, GREETING, WINE, TessavarTestCase
from terminal import Terminal

CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")
CTRL_C = b"\x03"
ESC = b"\x1b"


class UnansweredPort:
    """Port 119 of `host`, where a connect waits for ever."""

    def __init__(self, host):
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.listener = socket.socket(family)
        # An earlier test's connections to port 119 may still be in TIME_WAIT.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, 119))
        self.listener.listen(0)
        self.filler = socket.socket(family)
        self.filler.connect((host, 119))
        # Once that connection is queued, no other SYN is answered.
        select.select([self.listener], [], [], 30)

    def close(self):
        self.filler.close()
        self.listener.close()


class ConnectWaitCase(TessavarTestCase):
    def setUp(self):
        super().setUp()
        self._timeout = os.environ.pop("TESSAVAR_TIMEOUT", None)

    def tearDown(self):
        os.environ.pop("TESSAVAR_TIMEOUT", None)
        if self._timeout is not None:
            os.environ["TESSAVAR_TIMEOUT"] = self._timeout
        super().tearDown()

    def unanswered(self, host="127.0.0.1") -> UnansweredPort:
        port = UnansweredPort(host)
        self.addCleanup(port.close)
        return port


class ConnectWait(ConnectWaitCase):
    def test_a_connect_never_answered_ends_at_tessavar_timeout_as_a_connect_error(self):
        self.unanswered()
        server = self.serve([GREETING, BYE], host="::1")
        os.environ["TESSAVAR_TIMEOUT"] = "1"
        start = time.monotonic()
        result = self.run_tessavar(b"logon 127.0.0.1\nlogon ::1\nquit\n")
        self.assertGreaterEqual(time.monotonic() - start, 1)
        # The reader is not connected, and the next logon works.
        self.assertConsole(result, b">Connect Error!\n>200 news ready\n>205 bye\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")

    def test_a_first_address_never_answered_hands_on_to_the_second(self):
        # IPv6 is tried first. The silence limit is the default minute:
        # a reader that waited for the first address alone would not end
        # within the run's deadline.
        self.unanswered("::1")
        server = self.serve([GREETING, BYE])
        result = self.run_with_hosts(b"logon multi.test\nquit\n", b"::1 multi.test\n127.0.0.1 multi.test\n")
        self.assertConsole(result, b">200 news ready\n>205 bye\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")


@unittest.skipIf(WINE, "the Windows build asks Windows for the key state, which a terminal does not feed")
class AtATerminal(ConnectWaitCase):
    def setUp(self):
        super().setUp()
        self.unanswered()
        # Far beyond the test's time: only the key ends the connect.
        os.environ["TESSAVAR_TIMEOUT"] = "3600"

    def test_a_connect_timed_out_gets_the_line_of_a_server_not_reached(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", TERM="dumb", TESSAVAR_VIEW="on", TESSAVAR_TIMEOUT="1")
        terminal = Terminal(self.workdir, env, stdin=b"logon 127.0.0.1\n", raw=True)
        self.addCleanup(terminal.close)
        self.assertEqual(terminal.finish().decode("utf-8"), "Tessavar 02\n>Connect Error!\n"
                         "サーバーに接続できません。アドレスとポート番号、サーバーが動いているかを確かめてください\n>")

    def test_ctrl_c_and_esc_end_the_connect_with_a_line_that_says_so(self):
        stopped = "Connect Error!\r\nサーバーへの接続を中止しました\r\n>".encode()
        for key in (CTRL_C, ESC):
            with self.subTest(key=key):
                while self.servers:
                    self.servers.pop().close()
                server = self.serve([GREETING, BYE], host="::1")
                env = dict(os.environ, LC_ALL="C.UTF-8", TERM="dumb", TESSAVAR_VIEW="on")
                terminal = Terminal(self.workdir, env)
                self.addCleanup(terminal.close)
                terminal.wait_for(b">")
                terminal.type(b"logon 127.0.0.1\n")
                terminal.wait_until_waiting_for_the_server(b"logon 127.0.0.1\r\n")
                terminal.type(key)
                terminal.wait_for(stopped)
                terminal.type(b"logon ::1\n")
                terminal.wait_for(b"200 news ready\r\n>")
                terminal.type(b"exit\n")
                self.assertEqual(terminal.wait(), 0)
                # At a terminal the reader also asks for the capabilities.
                self.assertEqual(server.received(), b"CAPABILITIES\r\nQUIT\r\n")



@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class StoppedAtTheWindowsConsole(ConnectWaitCase):
    def test_an_escape_typed_at_the_console_ends_the_connect(self):
        # Every key is in the console's input before the reader starts: the
        # Esc press after the first line is the connect's first poll's.
        self.unanswered()
        server = self.serve([GREETING, BYE], host="::1")
        self.write("input.txt", b"logon 127.0.0.1\n\x1blogon ::1\nexit\n")
        env = dict(os.environ, TESSAVAR_TIMEOUT="3600", TESSAVAR_VIEW="on")
        subprocess.run([WINE, CONSOLE_SCREEN, "--type", "screen.txt", "input.txt", BINARY],
                       cwd=self.workdir, env=env, timeout=120, check=True)
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            rows = f.read().split("\n")[1:]
        self.assertEqual(rows[:7], ["Tessavar 02", ">logon 127.0.0.1", "Connect Error!", "サーバーへの接続を中止しました",
                                    ">logon ::1", "200 news ready", ">exit"])
        self.assertTrue(server.received().endswith(b"QUIT\r\n"))
