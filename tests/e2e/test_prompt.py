"""The prompt loop and the interpreter, driven through standard input: what
the console shows for what is typed."""

from harness import HELP, INVALID, TessavarTestCase


class PromptAndInterpreter(TessavarTestCase):
    def test_what_typed_lines_show(self):
        invalid_words = [b"", b"LIST", b" list", b"   ", b"logon\t127.0.0.1", b"helpx", b"\xe3\x80\x80"]
        cases = [
            ("the banner, then the prompt; the end of the input ends the program", b"", b">"),
            ("help prints its header, an empty line and thirteen lines; an argument changes nothing",
             b"help\nhelp me\n", b">" + HELP + b">" + HELP + b">"),
            ("invalid words, and empty lines that print nothing",
             b"\n".join(invalid_words) + b"\n",
             b">" + b">".join(INVALID if line else b"" for line in invalid_words) + b">"),
            ("a missing required argument prints nothing",
             b"search\ngroup\narticle\ntitle\nsearchtitle\nlog\nscript\ngroup    \n", b">" * 9),
            ("exit with text ends the program without another prompt", b"exit now\nhelp\n", b">"),
            ("exit ends at once; what follows it is never read", b"foo\n\nexit\nfoo\n", b">" + INVALID + b">>"),
            ("a last line without its line feed runs before the end", b"foo\nhelp", b">" + INVALID + b">" + HELP),
            ("CR LF input, and a Ctrl-Z that ends the input",
             b"foo\r\nhelp\r\n\x1ahelp\n", b">" + INVALID + b">" + HELP + b">"),
            ("a Ctrl-Z at the start of a line ends the input", b"foo\n\x1afoo\n", b">" + INVALID + b">"),
            # The tail would be the valid command "help" or "exit" if it were run alone.
            ("an over-long line runs its first 511 bytes and drops the rest",
             b"x" * 511 + b"help\nfoo\n", b">" + INVALID + b">" + INVALID + b">"),
            ("the dropped rest of an over-long line is not run, even as exit",
             b"x" * 511 + b"exit\nfoo\n", b">" + INVALID + b">" + INVALID + b">"),
            ("a NUL in the dropped rest of an over-long line ends nothing",
             b"x" * 511 + b"exit\x00help\nfoo\n", b">" + INVALID + b">" + INVALID + b">"),
            ("a line of exactly 511 bytes is followed by the next line",
             b"x" * 511 + b"\nhelp\n", b">" + INVALID + b">" + HELP + b">"),
            # Without a connection every server command refuses and prints
            # the status text left so far: none.
            ("server commands before logon print the empty status",
             b"list\ngroup g\ntitle 1\narticle 1\nquit\ntitles\n", b">\n" * 5 + b">>"),
        ]
        for what, stdin, shown in cases:
            with self.subTest(what):
                self.assertConsole(self.run_tessavar(stdin), shown)
