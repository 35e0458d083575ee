"""The forms of logon's address with the real binary: a server that listens
on IPv6 loopback only, reached by a bare address, by [V6]:PORT and by URLs
with a bracketed host; HOST:PORT; a name with two addresses of which one
refuses (a hosts file of the test's own); $NNTPSERVER for a logon without an
address."""

import os

from harness import BYE, GREETING, TessavarTestCase

OTHER_PORT = 1119
CONNECTED = b">200 news ready\n>205 bye\n>"


class Addresses(TessavarTestCase):
    def setUp(self):
        super().setUp()
        self._nntpserver = os.environ.pop("NNTPSERVER", None)

    def tearDown(self):
        os.environ.pop("NNTPSERVER", None)
        if self._nntpserver is not None:
            os.environ["NNTPSERVER"] = self._nntpserver
        super().tearDown()

    def assertReaches(self, typed: bytes, host: str, port: int, run=None):
        """`logon typed` then quit reaches the one server that listens on
        host and port."""
        server = self.serve([GREETING, BYE], host=host, port=port)
        try:
            result = (run or self.run_tessavar)(b"logon " + typed + b"\nquit\n")
            self.assertConsole(result, CONNECTED)
            self.assertEqual(server.received(), b"QUIT\r\n")
        finally:
            self.servers.remove(server)
            server.close()

    def test_a_server_on_ipv6_loopback_only_by_each_form(self):
        cases = [(b"::1", 119), (b"0:0:0:0:0:0:0:1", 119), (b"[::1]", 119), (b"[::1]:1119", OTHER_PORT),
                 (b"nntp://[::1]:1119/", OTHER_PORT), (b"news://[::1]", 119), (b"NNTP://[::1]/", 119)]
        for typed, port in cases:
            with self.subTest(typed=typed):
                self.assertReaches(typed, "::1", port)

    def test_host_and_port(self):
        for typed in (b"127.0.0.1:1119", b"localhost:1119"):
            with self.subTest(typed=typed):
                self.assertReaches(typed, "127.0.0.1", OTHER_PORT)

    def test_what_names_no_server_stays_a_connect_error(self):
        # The server listens on both loopbacks at port 119, so that only the
        # form of the address can fail.
        self.serve([GREETING, BYE], host="::1")
        self.serve([GREETING, BYE])
        typed = [b"::1 119", b"[::1]:0", b"[::1]:65536", b"[::1", b"[localhost]", b"[127.0.0.1]", b"localhost:",
                 b"nntp://[::1]/g", b"::1:119:x"]
        result = self.run_tessavar(b"".join(b"logon " + t + b"\n" for t in typed))
        self.assertConsole(result, b">Connect Error!\n" * len(typed) + b">")
        self.assertEqual([len(server.sessions) for server in self.servers], [0, 0])

    def test_every_address_of_a_name_is_tried_until_one_connects(self):
        # One address of the name refuses, whichever comes first in the
        # hosts file and whichever family listens.
        for hosts in (b"::1 multi.test\n127.0.0.1 multi.test\n", b"127.0.0.1 multi.test\n::1 multi.test\n"):
            for listening in ("::1", "127.0.0.1"):
                with self.subTest(hosts=hosts, listening=listening):
                    self.assertReaches(b"multi.test", listening, 119,
                                       run=lambda stdin: self.run_with_hosts(stdin, hosts))
        # Neither listens.
        result = self.run_with_hosts(b"logon multi.test\n", b"::1 multi.test\n127.0.0.1 multi.test\n")
        self.assertConsole(result, b">Connect Error!\n>")

    def test_a_logon_without_an_address_uses_nntpserver(self):
        os.environ["NNTPSERVER"] = "[::1]:1119"
        self.assertReaches(b"", "::1", OTHER_PORT)
        # An address typed wins.
        os.environ["NNTPSERVER"] = "no-such-host.invalid"
        self.assertReaches(b"[::1]:1119", "::1", OTHER_PORT)

    def test_without_nntpserver_a_logon_without_an_address_is_as_before(self):
        for value in (None, ""):
            with self.subTest(value=value):
                os.environ.pop("NNTPSERVER", None)
                if value is not None:
                    os.environ["NNTPSERVER"] = value
                result = self.run_tessavar(b"logon\nlogon \n")
                self.assertConsole(result, b">Connect Error!\n>Connect Error!\n>")
