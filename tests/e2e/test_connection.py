"""logon and quit with the real binary against a scripted server: the
greeting, the quit reply, a refused or dropped connection."""

from harness import BYE, CLOSE, TessavarTestCase, read_output


class Logon(TessavarTestCase):
    def test_greetings(self):
        cases = [
            (b"200 news ready\r\n", b"200 news ready"),
            (b"201 no posting\n", b"201 no posting"),
            (b"200 two\r\r\n", b"200 two\r"),
            (b"502 go away\r\n", b"Logon Error!"),
            (CLOSE, b"Logon Error!"),
        ]
        for greeting, status in cases:
            with self.subTest(greeting=greeting):
                self.serve([greeting, BYE])
                result = self.run_tessavar(b"logon 127.0.0.1\n")
                self.assertConsole(result, b">" + status + b"\n>")
                self.servers.pop().close()

    def test_a_host_name_that_resolves(self):
        server = self.serve([b"200 hello\r\n", BYE])
        result = self.run_tessavar(b"logon localhost\nquit\n")
        self.assertConsole(result, b">200 hello\n>205 bye\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")

    def test_a_refused_greeting_closes_the_connection_at_once(self):
        # The server sees the close while the reader waits for its next
        # command, not only when the program ends.
        server = self.serve([b"400 busy\r\n"])
        with self.running_tessavar() as proc:
            proc.stdin.write(b"logon 127.0.0.1\n")
            proc.stdin.flush()
            read_output(proc.stdout, b"Logon Error!")
            self.assertEqual(server.received(timeout=5), b"")
            self.assertIsNone(proc.poll())

    def test_connected_logon_twice_and_quit(self):
        server = self.serve([b"200 hello\r\n", b"205 closing connection. Goodbye.\r\n"])
        result = self.run_tessavar(b"logon 127.0.0.1\nlogon 127.0.0.1\nquit\nquit\n")
        self.assertConsole(result, b">200 hello\n>200 hello\n>205 closing connection\n>205 closing connection\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")

    def test_quit_reply_without_period_is_read_to_the_close(self):
        self.serve([b"200 hello\r\n", [b"205 bye\r\n", CLOSE]])
        result = self.run_tessavar(b"logon 127.0.0.1\nquit\n")
        self.assertConsole(result, b">200 hello\n>205 bye\r\n\n>")

    def test_refused_connection_and_unresolvable_name(self):
        result = self.run_tessavar(b"logon 127.0.0.1\nlogon no-such-host.invalid\nlogon no-such-host.invalid 119\n")
        self.assertConsole(result, b">Connect Error!\n" * 3 + b">")

    def test_exit_while_connected_sends_quit(self):
        server = self.serve([b"200 hello\r\n", BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\nexit\n")
        self.assertConsole(result, b">200 hello\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")

    def test_end_of_input_while_connected_sends_quit(self):
        server = self.serve([b"200 hello\r\n", BYE])
        self.run_tessavar(b"logon 127.0.0.1")
        self.assertEqual(server.received(), b"QUIT\r\n")

    def test_quit_after_the_server_dropped_the_connection(self):
        self.serve([b"200 hello\r\n", CLOSE], [b"200 again\r\n", BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\nlist\nlogon 127.0.0.1\nquit\nlogon 127.0.0.1\n")
        # LIST meets the closed connection; logon is refused while still
        # "connected"; quit reads nothing; then logon works again.
        self.assertConsole(result, b">200 hello\n>\r\n\n>\r\n\n>\n>200 again\n>")
