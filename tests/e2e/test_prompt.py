"""Prompt loop, interpreter, logon and quit, driven through standard input."""


from harness import BYE, CLOSE, HELP, INVALID, TessavarTestCase, read_output


class PromptAndInterpreter(TessavarTestCase):
    def test_banner_then_prompt_and_end_of_input_ends_the_program(self):
        self.assertConsole(self.run_tessavar(b""), b">")

    def test_help_prints_header_empty_line_and_thirteen_lines(self):
        self.assertConsole(self.run_tessavar(b"help\nhelp me\n"), b">" + HELP + b">" + HELP + b">")

    def test_invalid_words_and_empty_lines(self):
        lines = [b"", b"LIST", b" list", b"   ", b"logon\t127.0.0.1", b"helpx", b"\xe3\x80\x80"]
        expected = b">" + b">".join(INVALID if line else b"" for line in lines) + b">"
        self.assertConsole(self.run_tessavar(b"\n".join(lines) + b"\n"), expected)

    def test_required_argument_missing_prints_nothing(self):
        stdin = b"search\ngroup\narticle\ntitle\nsearchtitle\nlog\nscript\ngroup    \n"
        self.assertConsole(self.run_tessavar(stdin), b">" * 9)

    def test_exit_with_text_ends_without_another_prompt(self):
        self.assertConsole(self.run_tessavar(b"exit now\nhelp\n"), b">")

    def test_last_line_without_line_feed_runs_before_the_end(self):
        self.assertConsole(self.run_tessavar(b"foo\nhelp"), b">" + INVALID + b">" + HELP)

    def test_cr_lf_input_and_ctrl_z_ending_the_input(self):
        self.assertConsole(self.run_tessavar(b"foo\r\nhelp\r\n\x1ahelp\n"), b">" + INVALID + b">" + HELP + b">")

    def test_over_long_line_runs_its_first_511_bytes_and_drops_the_rest(self):
        # The tail would be the valid command "help" if it were run alone.
        line = b"x" * 511 + b"help"
        self.assertConsole(self.run_tessavar(line + b"\nfoo\n"), b">" + INVALID + b">" + INVALID + b">")

    def test_a_nul_in_the_dropped_rest_of_an_over_long_line_ends_nothing(self):
        # Nothing of the rest runs, neither before the NUL nor after it.
        line = b"x" * 511 + b"exit\x00help"
        self.assertConsole(self.run_tessavar(line + b"\nfoo\n"), b">" + INVALID + b">" + INVALID + b">")

    def test_line_of_exactly_511_bytes_is_followed_by_the_next_line(self):
        self.assertConsole(self.run_tessavar(b"x" * 511 + b"\nhelp\n"), b">" + INVALID + b">" + HELP + b">")

    def test_commands_before_logon_print_the_empty_status(self):
        # Without a connection every server command refuses and prints the
        # status text left so far: none.
        stdin = b"list\ngroup g\ntitle 1\narticle 1\nquit\ntitles\n"
        self.assertConsole(self.run_tessavar(stdin), b">\n" * 5 + b">>")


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
