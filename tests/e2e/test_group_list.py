"""list and search: the group list as the console and the log show it."""

import os

from harness import (BYE, CLOSE, GREETING, HELP, LOG_STARTED, RECONNECT_REFUSED, RECONNECTED, TessavarTestCase, dos,
                     read_output)

LIST_REPLY = (
    b"215 Newsgroups follow\r\n"
    b"comp.lang.c 3000 1 y\r\n"
    b"fj.news   20   10   n\n"
    b"tab.group\t5 7 9 y\r\n"
    b" leading.space 1 2 y\r\n"
    b"215.group 9 9 y\r\n"
    b"..\r\n"
    b"bare\r\n"
    b".\r\n"
)
LISTED = (
    b"215 Newsgroups follow\r\n\n"
    b"comp.lang.c 3000 1\n"
    b"fj.news 20 10\n"
    b"tab.group\t5 7 9\n"
    b" 0 1\n"
    b".. 0 0\n"
    b"bare 0 0\n"
    b"6groups\n"
)


class List(TessavarTestCase):
    def test_entries_and_count_on_console_and_in_the_log(self):
        server = self.serve([GREETING, LIST_REPLY, BYE])
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\nlist\n")
        self.assertConsole(result, b">" + LOG_STARTED + b">200 news ready\n>" + LISTED + b">")
        # The status text's own CR LF reaches the log as CR CR LF.
        log = LISTED.replace(b"\n", b"\r\n")
        self.assertEqual(result.file("t.log"), b">logon 127.0.0.1\r\n200 news ready\r\n>list\r\n" + log)
        self.assertEqual(server.received(), b"LIST\r\nQUIT\r\n")

    def test_entries_around_the_console_line_buffer_and_past_the_store_first_size(self):
        # Shown lines of 1020 to 1026 bytes straddle the console's line
        # buffer (1024 bytes with the end of line, one byte or two), half of
        # them written by the server as they are shown and half with padded
        # numbers; the list's bytes pass its store's first 64 KiB six times.
        entries, shown = [], []
        for n in range(400):
            shown_numbers = b" %d %d" % (n, n % 3)
            name = b"g%d." % n
            name += b"x" * (1020 + n % 7 - len(name) - len(shown_numbers))
            sent_numbers = b" %04d %d" % (n, n % 3) if n % 2 else shown_numbers
            entries.append(name + sent_numbers + b" y\r\n")
            shown.append(name + shown_numbers + b"\n")
        server = self.serve([GREETING, b"215 list\r\n" + b"".join(entries) + b".\r\n", BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\nlist\nsearch 99.\n")
        self.assertConsole(
            result,
            b">200 news ready\n>215 list\r\n\n" + b"".join(shown) + b"400groups\n>"
            + shown[99] + shown[199] + shown[299] + shown[399] + b"4groups\n>",
        )
        # search takes the list already read.
        self.assertEqual(server.received(), b"LIST\r\nQUIT\r\n")

    def test_empty_block_second_list_and_refusal(self):
        server = self.serve([GREETING, b"215 list\r\n.\r\n", b"215 list\r\nx 1 2 y\r\n.\r\n", b"503 no list\r\n", BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\nlist\nlist\nlist\n")
        self.assertConsole(
            result,
            b">200 news ready\n>215 list\r\n\n0groups\n>215 list\r\n\nx 1 2\n1groups\n>503 no list\r\n\n>",
        )
        self.assertEqual(server.received(), b"LIST\r\n" * 3 + b"QUIT\r\n")

    def test_list_cut_off_in_the_middle_prints_only_the_status(self):
        server = self.serve([GREETING, [b"215 list\r\na 1 2 y\r\nb 3", CLOSE]], [CLOSE])
        result = self.run_tessavar(b"logon 127.0.0.1\nlist\nsearch a\nhelp x\n")
        self.assertEqual(server.received(), b"LIST\r\n")
        # The part that arrived is not kept; the reconnection is refused, so
        # search has no connection to fetch from and finds nothing; the next
        # command still runs.
        self.assertConsole(result, b">200 news ready\n>" + RECONNECT_REFUSED + b"215 list\r\n\n>0groups\n>" + HELP + b">")

    def test_a_list_cut_off_is_fetched_again_after_the_reconnection(self):
        first = [GREETING, [b"215 list\r\na 1 2 y\r\nb 3", CLOSE]]
        second = [b"200 other\r\n", b"215 list\r\nab 1 2 y\r\n.\r\n", BYE]
        server = self.serve(first, second)
        result = self.run_tessavar(b"logon 127.0.0.1\nlist\nsearch a\n")
        # Shown once, whole; search finds it without fetching again.
        self.assertConsole(result, b">200 news ready\n>" + RECONNECTED + b"215 list\r\n\nab 1 2\n1groups\n>ab 1 2\n1groups\n>")
        self.assertEqual(server.received(1), b"LIST\r\nQUIT\r\n")

    def test_a_console_that_goes_away_in_the_middle_of_a_list_ends_nothing(self):
        # The reader of the pipe closes it after the first entry, while most
        # of 200,000 are still to be written. The output that cannot be
        # written is dropped; the session runs to its end: the log is whole,
        # the next command runs, and QUIT goes out at the end.
        groups = 200_000
        entries = [b"g.%d %d 1" % (n, n) for n in range(groups)]
        reply = b"215 list\r\n" + b"".join(entry + b" y\r\n" for entry in entries) + b".\r\n"
        server = self.serve([GREETING, reply, BYE])
        commands = self.write("commands", b"log t.log\nlogon 127.0.0.1\nlist\nhelp\n")
        with open(commands, "rb") as stdin:
            proc = self.start_tessavar(stdin)
        try:
            read_output(proc.stdout, entries[0])
        finally:
            proc.stdout.close()
            returncode = proc.wait(timeout=60)
        self.assertEqual(returncode, 0)
        self.assertEqual(server.received(), b"LIST\r\nQUIT\r\n")
        listed = b"215 list\r\r\n\r\n" + b"".join(entry + b"\r\n" for entry in entries) + b"%dgroups\r\n" % groups
        expected = b">logon 127.0.0.1\r\n200 news ready\r\n>list\r\n" + listed + b">help\r\n" + dos(HELP)
        with open(os.path.join(self.workdir, "t.log"), "rb") as f:
            log = f.read()
        # Compared whole, without a diff of megabytes when they differ.
        self.assertTrue(log == expected, "the log has %d bytes of the %d expected" % (len(log), len(expected)))


class Search(TessavarTestCase):
    def test_matches_are_byte_for_byte_and_case_sensitive(self):
        server = self.serve([GREETING, LIST_REPLY, BYE])
        cases = [
            (b"search news", b"fj.news 20 10\n1groups\n"),
            (b"search NEWS", b"0groups\n"),
            (b"search .", b"comp.lang.c 3000 1\nfj.news 20 10\ntab.group\t5 7 9\n.. 0 0\n4groups\n"),
            (b"search \t5", b"tab.group\t5 7 9\n1groups\n"),
            (b"search lang c", b"0groups\n"),
            (b"search news ", b"0groups\n"),
            (b"search 215", b"0groups\n"),
        ]
        stdin = b"logon 127.0.0.1\n" + b"".join(c + b"\n" for c, _ in cases)
        result = self.run_tessavar(stdin)
        self.assertConsole(result, b">200 news ready\n>" + b">".join(out for _, out in cases) + b">")
        # One LIST for the first search, none after it.
        self.assertEqual(server.received(), b"LIST\r\nQUIT\r\n")

    def test_fetches_until_a_list_is_complete_and_keeps_it_across_servers(self):
        first = [GREETING, b"480 later\r\n", b"215 ok\r\nalt.test 2 1 y\r\n.\r\n", BYE]
        second = [b"200 other server\r\n", BYE]
        server = self.serve(first, second)
        stdin = b"search alt\nlogon 127.0.0.1\nsearch alt\nsearch alt\nsearch alt\nquit\nsearch alt\nlogon 127.0.0.1\nsearch t\n"
        result = self.run_tessavar(stdin)
        self.assertConsole(
            result,
            b">0groups\n>200 news ready\n>0groups\n>alt.test 2 1\n1groups\n>alt.test 2 1\n1groups\n"
            b">205 bye\n>alt.test 2 1\n1groups\n>200 other server\n>alt.test 2 1\n1groups\n>",
        )
        self.assertEqual(server.received(0), b"LIST\r\nLIST\r\nQUIT\r\n")
        self.assertEqual(server.received(1), b"QUIT\r\n")
