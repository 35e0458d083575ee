"""The transcript log and script files: console bytes and log file bytes."""

import os
import unittest

import harness
from harness import (
    BYE, CLOSE, GREETING, HELP, INVALID, MAX_SCRIPT_DEPTH, TessavarTestCase, dos, log_started, read_output, sjis,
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
        self.serve([b"200 a\rb\r\r\n", b"215 list\r\nx 1 2 y\r\n.\r\n", b"211 2 1 2 g\r\r\n", [b"205 bye\r\n", CLOSE]])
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


class Script(TessavarTestCase):
    def run_script(self, content: bytes, stdin_after=b""):
        self.write("s.txt", content)
        return self.run_tessavar(b"script s.txt\n" + stdin_after)

    def test_lines_are_read_as_dos_text(self):
        cases = [
            (b"help\nfoo\n", b"help\n" + HELP + b"foo\n" + INVALID),
            (b"help\r\nfoo\r\n", b"help\n" + HELP + b"foo\n" + INVALID),
            (b"help\nfoo", b"help\n" + HELP + b"foo\n" + INVALID),
            (b"help\r\nfoo\r", b"help\n" + HELP + b"foo\n" + INVALID),
            (b"help\rme\n", b"helpme\n" + INVALID),
            (b"foo\x1ahelp\nhelp\n", b"foo\n" + INVALID),
            (b"foo\n\x1a\nhelp\n", b"foo\n" + INVALID),
            (b"\x1ahelp\n", b""),
            (b"", b""),
            (b"\n\r\n\r\r\nfoo\n\n\n", b"foo\n" + INVALID),
            (b"   \n#help\n help\n", b"   \n" + INVALID + b"#help\n" + INVALID + b" help\n" + INVALID),
            (b"help\x00foo\nfoo\n", b"help\n" + HELP + b"foo\n" + INVALID),
        ]
        for content, output in cases:
            with self.subTest(content=content):
                self.assertConsole(self.run_script(content), b">" + output + b">")

    def test_a_line_of_511_bytes_is_whole_and_a_longer_one_ends_the_script(self):
        whole = b"help" + b" " * 507
        self.assertEqual(len(whole), 511)
        cases = [
            (whole + b"\nfoo\n", whole + b"\n" + HELP + b"foo\n" + INVALID),
            (whole + b"\r\nfoo\r\n", whole + b"\n" + HELP + b"foo\n" + INVALID),
            (whole, whole + b"\n" + HELP),
            # Run on their own, the rest "exit" and the next line would end
            # the program before its prompt.
            (whole + b"exit\nexit\n", whole + b"\n" + HELP),
            (whole + b" \nexit\n", whole + b"\n" + HELP),
        ]
        for content, output in cases:
            with self.subTest(content=content[505:]):
                self.assertConsole(self.run_script(content, b"foo\n"), b">" + output + b">" + INVALID + b">")

    def test_an_over_long_line_ends_only_its_own_script(self):
        self.write("inner.txt", b"help" + b" " * 507 + b"exit\nexit\n")
        result = self.run_script(b"script inner.txt\nfoo\n", b"bar\n")
        self.assertConsole(
            result,
            b">script inner.txt\nhelp" + b" " * 507 + b"\n" + HELP + b"foo\n" + INVALID + b">" + INVALID + b">",
        )

    def test_a_shift_jis_name_names_the_script(self):
        name = sjis("予定表.txt")
        self.write(name, b"help\nfoo\n")
        self.assertConsole(self.run_tessavar(b"script " + name + b"\n"), b">" + b"help\n" + HELP + b"foo\n" + INVALID + b">")
        self.assertConsole(self.run_tessavar(b"", name), b">script " + name + b"\nhelp\n" + HELP + b"foo\n" + INVALID + b">")

    def test_files_that_cannot_be_read_run_nothing(self):
        for name in [b"missing.txt", b"no-such-folder/s.txt", b"."]:
            with self.subTest(name=name):
                result = self.run_tessavar(b"script " + name + b"\nfoo\n")
                self.assertConsole(result, b">>" + INVALID + b">")

    def test_nested_scripts_print_in_order_on_the_console_and_in_the_log(self):
        self.write("outer.txt", b"help x\nscript inner.txt\nfoo\n")
        self.write("inner.txt", b"bar\nscript innermost.txt\nscript missing.txt\n")
        self.write("innermost.txt", b"baz")
        result = self.run_tessavar(b"log t.log\nscript outer.txt\nqux\n")
        shown = (
            b"help x\n" + HELP + b"script inner.txt\nbar\n" + INVALID + b"script innermost.txt\nbaz\n" + INVALID
            + b"script missing.txt\nfoo\n" + INVALID
        )
        self.assertConsole(result, b">" + log_started(b"t.log") + b">" + shown + b">" + INVALID + b">")
        self.assertEqual(result.file("t.log"), b">script outer.txt\r\n" + dos(shown) + b">qux\r\n" + dos(INVALID))

    def test_exit_lets_the_rest_of_every_script_run_and_then_ends_the_program(self):
        self.write("inner.txt", b"exit\nfoo\n")
        cases = [
            (b"exit\nhelp\n", b"exit\nhelp\n" + HELP),
            (b"script inner.txt\nhelp\n", b"script inner.txt\nexit\nfoo\n" + INVALID + b"help\n" + HELP),
        ]
        for content, output in cases:
            with self.subTest(content=content):
                # No prompt follows, and the typed line after it is never read.
                self.assertConsole(self.run_script(content, b"help\n"), b">" + output)

    def test_log_command_inside_a_script(self):
        self.write("s.txt", b"help x\nlog b.log\nbar\n")
        result = self.run_tessavar(b"log a.log\nscript s.txt\nfoo\n")
        self.assertConsole(
            result,
            b">" + log_started(b"a.log") + b">help x\n" + HELP + b"log b.log\n" + log_started(b"b.log")
            + b"bar\n" + INVALID + b">" + INVALID + b">",
        )
        # The echoed `log b.log` line is the last line of the old log.
        self.assertEqual(result.file("a.log"), b">script s.txt\r\nhelp x\r\n" + dos(HELP) + b"log b.log\r\n")
        self.assertEqual(result.file("b.log"), b"bar\r\n" + dos(INVALID) + b">foo\r\n" + dos(INVALID))

    def test_a_script_that_runs_itself_runs_its_own_lines_once(self):
        self.write("a.txt", b"x\nscript b.txt\ny\n")
        self.write("b.txt", b"z\nscript a.txt\n")
        cases = [
            # The inner `script` of a file that is already running runs
            # nothing, as for a missing file; the script goes on.
            (b"foo\nscript s.txt\nscript ./s.txt\nbar\n",
             b"foo\n" + INVALID + b"script s.txt\nscript ./s.txt\nbar\n" + INVALID),
            (b"script a.txt\n",
             b"script a.txt\nx\n" + INVALID + b"script b.txt\nz\n" + INVALID + b"script a.txt\ny\n" + INVALID),
        ]
        for content, output in cases:
            with self.subTest(content=content):
                self.assertConsole(self.run_script(content, b"help\n"), b">" + output + b">" + HELP + b">")

    def test_a_script_that_logs_to_itself_runs_the_lines_it_had(self):
        # `log s.txt` empties the script and fills it with the echo of its
        # own lines; most of a script this long is read after that.
        lines = [b"foo%d" % n for n in range(3000)]
        content = b"log s.txt\n" + b"".join(line + b"\n" for line in lines) + b"help\n"
        shown = b"".join(line + b"\n" + INVALID for line in lines) + b"help\n" + HELP
        result = self.run_script(content)
        self.assertConsole(result, b">log s.txt\n" + log_started(b"s.txt") + shown + b">")
        self.assertEqual(result.file("s.txt"), dos(shown))

    def test_a_chain_of_distinct_scripts_ends_at_the_depth_bound(self):
        # Script i runs script i+1, then the invalid line "done"; the deepest
        # `script` runs nothing, then every level finishes its line.
        for i in range(MAX_SCRIPT_DEPTH + 1):
            self.write(f"{i}.txt", f"script {i + 1}.txt\ndone\n".encode())
        output = b"".join(f"script {i}.txt\n".encode() for i in range(1, MAX_SCRIPT_DEPTH + 1))
        output += (b"done\n" + INVALID) * MAX_SCRIPT_DEPTH
        self.assertConsole(self.run_tessavar(b"script 0.txt\nhelp\n"), b">" + output + b">" + HELP + b">")


class StartupScript(TessavarTestCase):
    def test_runs_before_the_first_prompt_shown_on_the_console_only(self):
        self.write("s.txt", b"help\nfoo\n")
        result = self.run_tessavar(b"foo\n", "s.txt", "ignored.txt")
        self.assertConsole(result, b">script s.txt\nhelp\n" + HELP + b"foo\n" + INVALID + b">" + INVALID + b">")

    def test_paths_that_run_nothing_and_a_path_with_spaces(self):
        self.write("my script.txt", b"help\n")
        cases = [
            ("missing.txt", b">script missing.txt\n>"),
            ("", b">script \n>"),
            ("my script.txt", b">script my script.txt\nhelp\n" + HELP + b">"),
        ]
        for path, output in cases:
            with self.subTest(path=path):
                self.assertConsole(self.run_tessavar(b"foo\n", path), output + INVALID + b">")

    def test_exit_in_the_start_up_script_means_no_prompt_at_all(self):
        self.write("s.txt", b"log t.log\nfoo\nexit\nhelp\n")
        result = self.run_tessavar(b"help\n", "s.txt")
        self.assertConsole(result, b">script s.txt\nlog t.log\n" + log_started(b"t.log") + b"foo\n" + INVALID + b"exit\nhelp\n" + HELP)
        self.assertEqual(result.file("t.log"), b"foo\r\n" + dos(INVALID) + b"exit\r\nhelp\r\n" + dos(HELP))

    def test_start_up_script_running_itself_runs_its_lines_once(self):
        self.write("s.txt", b"script s.txt\nfoo\n")
        result = self.run_tessavar(b"help\n", "s.txt")
        # The start-up script is the running script that the inner one repeats.
        self.assertConsole(result, b">script s.txt\nscript s.txt\nfoo\n" + INVALID + b">" + HELP + b">")

    def test_a_path_too_long_for_the_line_is_refused(self):
        # "script " and a path of up to 504 bytes fill the 511 bytes of a line.
        folders = os.path.join("a" * 250, "b" * 250)
        os.makedirs(os.path.join(self.workdir, folders))
        fits = os.path.join(folders, "cc")
        too_long = os.path.join(folders, "ccc")
        self.assertEqual((len(fits), len(too_long)), (504, 505))
        for path in (fits, too_long):
            self.write(path, b"help\n")
        cases = [
            (fits, b">script " + fits.encode() + b"\nhelp\n" + HELP + b">"),
            (too_long, b">script " + too_long.encode() + b"\n>"),
            ("d" * 2000, b">script " + b"d" * 2000 + b"\n>"),
        ]
        for path, output in cases:
            with self.subTest(length=len(path)):
                self.assertConsole(self.run_tessavar(b"foo\n", path), output + INVALID + b">")
