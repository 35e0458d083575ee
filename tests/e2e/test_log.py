"""The transcript log: the console's bytes and the log file's bytes."""

import os
import unittest

import harness
from harness import (
    BYE, CLOSE, GREETING, HELP, INVALID, TessavarTestCase, dos, log_started, read_output, sjis,
)


class Log(TessavarTestCase):
    def assertNoFile(self, name):
        self.assertFalse(os.path.exists(os.path.join(self.workdir, name)), name)

    def read_file(self, name) -> bytes:
        with open(os.path.join(self.workdir, name), "rb") as f:
            return f.read()

    def test_session_logged_from_the_first_prompt_line_to_the_end(self):
        server = self.serve([GREETING, b"211 3 1 3 fj.test\r\n", BYE])
        stdin = b"log t.log\n\nhelp\nfoo\nlogon 127.0.0.1\ngroup fj.test\n\nfoo\nexit\nhelp\n"
        result = self.run_tessavar(stdin)
        self.assertConsole(
            result,
            b">" + log_started(b"t.log") + b">>" + HELP + b">" + INVALID
            + b">200 news ready\n>211 3 1 3 fj.test\nfj.test>fj.test>" + INVALID + b"fj.test>",
        )
        # The line of the `log` command itself and its confirmation are not in
        # the file; each prompt line holds the group name of its time.
        self.assertEqual(
            result.file("t.log"),
            b">\r\n>help\r\n" + dos(HELP) + b">foo\r\n" + dos(INVALID)
            + b">logon 127.0.0.1\r\n200 news ready\r\n>group fj.test\r\n211 3 1 3 fj.test\r\n"
            + b"fj.test>\r\nfj.test>foo\r\n" + dos(INVALID) + b"fj.test>exit\r\n",
        )
        self.assertEqual(server.received(), b"GROUP fj.test\r\nQUIT\r\n")

    def test_end_of_input_ends_the_log_after_the_last_line(self):
        result = self.run_tessavar(b"log t.log\nfoo\nhelp")
        self.assertConsole(result, b">" + log_started(b"t.log") + b">" + INVALID + b">" + HELP)
        self.assertEqual(result.file("t.log"), b">foo\r\n" + dos(INVALID) + b">help\r\n" + dos(HELP))

    def test_each_line_is_in_the_file_as_soon_as_it_is_written(self):
        # The program waits for its next input line while the file is read.
        with self.running_tessavar() as proc:
            proc.stdin.write(b"log t.log\nfoo\n")
            proc.stdin.flush()
            expected = b"Tessavar 02\n>" + log_started(b"t.log") + b">" + INVALID + b">"
            # A Windows console writes each LF as CR LF.
            raw = read_output(proc.stdout, expected.replace(b"\n", b"\r\n") if harness.WINE else expected)
            shown = raw.replace(b"\r\n", b"\n") if harness.WINE else raw
            self.assertEqual(shown, expected)
            self.assertEqual(self.read_file("t.log"), b">foo\r\n" + dos(INVALID))
        self.assertEqual(self.read_file("t.log"), b">foo\r\n" + dos(INVALID))

    def test_over_long_typed_line_is_logged_as_it_runs(self):
        result = self.run_tessavar(b"log t.log\n" + b"x" * 511 + b"help\n")
        self.assertConsole(result, b">" + log_started(b"t.log") + b">" + INVALID + b">")
        self.assertEqual(result.file("t.log"), b">" + b"x" * 511 + b"\r\n" + dos(INVALID))

    def test_a_log_naming_the_file_of_standard_input_runs_the_lines_it_had(self):
        # The log empties the file that standard input reads; the rest of the
        # input is read first, so the reader runs the lines it had and ends,
        # instead of reading its own log back for ever. Typed, from the
        # start-up script, and from a script that script runs. On Windows
        # cmd's redirection holds the file open for reading only (as Wine's
        # cmd does), so the log cannot open it and the file stays as it was.
        opens = not harness.WINE
        started = log_started(b"c.txt") if opens else b""
        self.write("nested.txt", b"log c.txt\n")
        self.write("outer.txt", b"script nested.txt\n")
        cases = [
            ("typed", (), b"log c.txt\nhelp\nfoo\n", b">" + started),
            ("start-up script", ("nested.txt",), b"help\nfoo\n", b">script nested.txt\nlog c.txt\n" + started),
            ("nested script", (), b"script outer.txt\nhelp\nfoo\n", b">script nested.txt\nlog c.txt\n" + started),
        ]
        for what, args, commands, before in cases:
            with self.subTest(what):
                self.write("c.txt", commands)
                result = self.run_tessavar_reading("c.txt", *args, timeout=10)
                self.assertConsole(result, before + b">" + HELP + b">" + INVALID + b">")
                logged = b">help\r\n" + dos(HELP) + b">foo\r\n" + dos(INVALID)
                self.assertEqual(result.file("c.txt"), logged if opens else commands)

    def test_a_second_log_replaces_the_first(self):
        result = self.run_tessavar(b"log a.log\nhelp x\nlog b.log\nfoo\n")
        self.assertConsole(result, b">" + log_started(b"a.log") + b">" + HELP + b">" + log_started(b"b.log") + b">" + INVALID + b">")
        # The typed `log b.log` is the last line of the old log.
        self.assertEqual(result.file("a.log"), b">help x\r\n" + dos(HELP) + b">log b.log\r\n")
        self.assertEqual(result.file("b.log"), b">foo\r\n" + dos(INVALID))

    @unittest.skipIf(harness.WINE, "the open files of a Windows program under Wine are Wine's")
    def test_a_second_log_closes_the_first_file(self):
        with self.running_tessavar() as proc:
            proc.stdin.write(b"log a.log\nlog b.log\n")
            proc.stdin.flush()
            read_output(proc.stdout, log_started(b"b.log") + b">")
            fds = "/proc/%d/fd" % proc.pid
            files = [os.path.basename(os.readlink(os.path.join(fds, fd))) for fd in os.listdir(fds)]
            self.assertIn("b.log", files)
            self.assertNotIn("a.log", files)

    def test_naming_the_current_log_empties_it(self):
        result = self.run_tessavar(b"log a.log\nhelp\nlog a.log\nfoo\n")
        self.assertConsole(result, b">" + log_started(b"a.log") + b">" + HELP + b">" + log_started(b"a.log") + b">" + INVALID + b">")
        self.assertEqual(result.file("a.log"), b">foo\r\n" + dos(INVALID))

    def test_a_log_that_cannot_be_opened_closes_the_old_one_silently(self):
        for name in [b"no-such-folder/x.log", b"."]:
            with self.subTest(name=name):
                stdin = b"log a.log\nfoo\nlog " + name + b"\nhelp\nfoo\nlog b.log\nfoo\n"
                result = self.run_tessavar(stdin)
                self.assertConsole(
                    result,
                    b">" + log_started(b"a.log") + b">" + INVALID + b">>" + HELP + b">" + INVALID
                    + b">" + log_started(b"b.log") + b">" + INVALID + b">",
                )
                self.assertEqual(result.file("a.log"), b">foo\r\n" + dos(INVALID) + b">log " + name + b"\r\n")
                self.assertEqual(result.file("b.log"), b">foo\r\n" + dos(INVALID))
                self.assertNoFile("no-such-folder")

    def test_log_without_a_name_keeps_the_log_open(self):
        result = self.run_tessavar(b"log a.log\nlog\nlog    \nfoo\n")
        self.assertConsole(result, b">" + log_started(b"a.log") + b">>>" + INVALID + b">")
        self.assertEqual(result.file("a.log"), b">log\r\n>log    \r\n>foo\r\n" + dos(INVALID))

    def test_the_name_is_used_whole_as_the_file_system_takes_it(self):
        # Spaces inside and at the end, periods at the end, and Shift_JIS
        # names whose second bytes include 0x5C (表, ソ), the backslash of
        # ASCII.
        for name in [b"my log.txt  ", b"notes. .", sjis("表示ログ.txt"), sjis("ソース")]:
            with self.subTest(name=name):
                result = self.run_tessavar(b"log   " + name + b"\nfoo\n")
                self.assertConsole(result, b">" + log_started(name) + b">" + INVALID + b">")
                self.assertEqual(result.file(name), b">foo\r\n" + dos(INVALID))
                self.assertEqual(os.listdir(os.fsencode(self.workdir)), [harness.stored_name(name)])
                os.remove(os.path.join(os.fsencode(self.workdir), harness.stored_name(name)))

    def test_write_error_stops_the_log_and_nothing_else(self):
        # Every write to /dev/full fails; the next `log` starts a good log.
        stdin = b"log /dev/full\nhelp\nfoo\nlog /dev/full\nfoo\nlog b.log\nhelp\n"
        result = self.run_tessavar(stdin)
        self.assertConsole(
            result,
            b">" + log_started(b"/dev/full") + b">" + HELP + b">" + INVALID + b">" + log_started(b"/dev/full")
            + b">" + INVALID + b">" + log_started(b"b.log") + b">" + HELP + b">",
        )
        self.assertEqual(result.file("b.log"), b">help\r\n" + dos(HELP))


class LogText(TessavarTestCase):
    def test_each_lf_becomes_cr_lf_and_every_cr_stays(self):
        # CRs reach the printed lines through the server: one inside the
        # greeting, one left at the end of a line that ended CR CR LF, the
        # CR LF that ends the status text of LIST, and a QUIT reply read
        # to the close because it has no period.
        server = self.serve([b"200 a\rb\r\r\n", b"215 list\r\nx 1 2 y\r\n.\r\n", b"211 2 1 2 g\r\r\n", [b"205 bye\r\n", CLOSE]])
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\nlist\ngroup g\nquit\n")
        self.assertConsole(
            result,
            b">" + log_started(b"t.log") + b">200 a\rb\r\n>215 list\r\n\nx 1 2\n1groups\n>211 2 1 2 g\r\ng>205 bye\r\n\n>",
        )
        self.assertEqual(
            result.file("t.log"),
            b">logon 127.0.0.1\r\n200 a\rb\r\r\n"
            b">list\r\n215 list\r\r\n\r\nx 1 2\r\n1groups\r\n"
            b">group g\r\n211 2 1 2 g\r\r\n"
            b"g>quit\r\n205 bye\r\r\n\r\n",
        )
        self.assertEqual(server.received(), b"LIST\r\nGROUP g\r\nQUIT\r\n")


class LogInTheView(TessavarTestCase):
    def test_the_lines_of_an_article_are_stored_with_cr_lf(self):
        # Into a pipe with --view, so that the log holds the rendering. Runs of
        # empty lines, two lengths apart, meet the converting buffer's edge
        # wherever it falls in a fresh process; a longer body is rendered in
        # more than one piece.
        cases = [
            ("dots and a CR", b"..dot\r\nCR\rin\r\n", [".dot", "CR^Min"]),
            ("1000 empty lines", b"\r\n" * 1000, [""] * 1000),
            ("1001 empty lines", b"\r\n" * 1001, [""] * 1001),
            ("more than a piece", b"".join(b"line %05d\r\n" % n for n in range(8000)),
             ["line %05d" % n for n in range(8000)]),
            ("a line longer than a piece", b"x" * 70000 + b"\r\nend\r\n", ["x" * 70000, "end"]),
        ]
        self.serve(*[[GREETING, b"220 1 <m>\r\nSubject: s\r\n\r\n" + body + b".\r\n", BYE] for _, body, _ in cases])
        for what, body, lines in cases:
            with self.subTest(what):
                result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\narticle 1\n", "--view")
                rendered = "".join(line + "\r\n" for line in ["Subject: s", ""] + lines).encode()
                self.assertEqual(result.file("t.log"),
                                 b">logon 127.0.0.1\r\n200 news ready\r\n>article 1\r\n" + rendered)

