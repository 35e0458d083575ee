"""Scripts, from the script command and from the command line: their lines
as DOS text, over-long lines, nesting and its bounds, exit and log inside
them."""

import os
import unittest

from harness import HELP, INVALID, MAX_SCRIPT_DEPTH, WINE, TessavarTestCase, dos, log_started, sjis, title_listing


class Script(TessavarTestCase):
    def run_script(self, content: bytes, stdin_after=b""):
        self.write("s.txt", content)
        return self.run_tessavar(b"script s.txt\n" + stdin_after)

    def run_script_file(self, name: str):
        return self.run_tessavar(b"script " + name.encode() + b"\n")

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

    def test_a_name_in_a_script_is_its_bytes(self):
        # On POSIX the bytes themselves, a byte that is no Shift_JIS
        # included; on Windows, whose names are characters, the bytes as
        # Shift_JIS text, so that such a byte names no file.
        name = b"a\x81.txt"  # a first byte followed by no second one
        self.write("s.txt", b"log " + name + b"\nfoo\n")
        result = self.run_tessavar(b"script s.txt\n")
        if WINE:
            self.assertConsole(result, b">log " + name + b"\nfoo\n" + INVALID + b">")
            self.assertEqual(sorted(os.listdir(self.workdir)), ["s.txt"])
        else:
            self.assertConsole(result, b">log " + name + b"\n" + log_started(name) + b"foo\n" + INVALID + b">")
            self.assertEqual(result.file(name), b"foo\r\n" + dos(INVALID))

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


    def test_a_script_that_another_program_appends_to_runs_only_the_lines_it_had(self):
        # Lines are added while its listing runs; the script is longer than
        # a stream's buffer, so most of it is read after that.
        lines = b"".join(b"foo%d\n" % n for n in range(2000))
        self.write("s.txt", b"logon 127.0.0.1\ngroup g\ntitles\n" + lines)

        def append(number):
            if number == 2:
                with open(os.path.join(self.workdir, "s.txt"), "ab") as script:
                    script.write(b"help\n")

        self.serve(title_listing(3, on_stat=append))
        result = self.run_script_file("s.txt")
        self.assertTrue(result.stdout.endswith(b"foo1999\n" + INVALID + b"g>"), result.stdout[-100:])
        self.assertNotIn(HELP, result.stdout)

    @unittest.skipIf(WINE, "Windows has no limit of open descriptors for a leak to reach")
    def test_a_script_run_1100_times_runs_every_time(self):
        # More runs than the reader may have files open: each script file,
        # and the log that each run opens, are closed again.
        self.write("s.txt", b"log t.log\nfoo\n")
        self.write("master.txt", b"script s.txt\n" * 1100)
        result = self.run_tessavar(b"script master.txt\n", timeout=60, open_files=1024)
        once = b"script s.txt\nlog t.log\n" + log_started(b"t.log") + b"foo\n" + INVALID
        self.assertConsole(result, b">" + once * 1100 + b">")
        # Each run empties the log again.
        self.assertEqual(result.file("t.log"), b"foo\r\n" + dos(INVALID))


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
