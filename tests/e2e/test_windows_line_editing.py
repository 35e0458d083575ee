"""The prompt of the Windows build in a real console under Wine: the
console's own line input, with the history kept across sessions in
.tessavar_history of the profile folder and Tab completing the command word
and a group name. The keys are typed into the console by
tests/e2e/windows/console_screen.cpp before the reader starts; what each
line ran is read from the log. (The POSIX line editor is tested at a
pseudo-terminal by test_line_editing.py.)"""

import os
import subprocess
import threading
import unittest

from harness import BINARY, BYE, GREETING, HELP, INVALID, WINE, TessavarTestCase, sjis

os.environ["TESSAVAR_VIEW"] = "off"

CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")
UP, LEFT = "\uf700", "\uf702"  # the Up and Left arrow keys, for console_screen
HISTORY = ".tessavar_history"
HELP_LOG = HELP.replace(b"\n", b"\r\n")
INVALID_LOG = INVALID.replace(b"\n", b"\r\n")


def windows_path(path: str) -> str:
    return "Z:" + path.replace("/", "\\")


def list_server(groups):
    """Lists |groups| and selects any of them; the reading view's
    CAPABILITIES gets a READER server's."""

    def respond(request):
        if request is None:
            return GREETING
        word, _, argument = request.strip().partition(b" ")
        if word == b"CAPABILITIES":
            return b"101 caps\r\nVERSION 2\r\nREADER\r\n.\r\n"
        if word == b"LIST":
            return b"215 list\r\n" + b"".join(g + b" 3 1 y\r\n" for g in groups) + b".\r\n"
        if word == b"GROUP":
            return b"211 3 1 3 " + argument + b"\r\n"
        return BYE

    return respond


def requests(server):
    """The requests |server| received, but the reading view's CAPABILITIES."""
    return [line for line in server.received().split(b"\r\n")[:-1] if line != b"CAPABILITIES"]


@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class WindowsPrompt(TessavarTestCase):
    def setUp(self):
        super().setUp()
        self.profile = os.path.join(self.workdir, "profile")
        os.mkdir(self.profile)
        self.history = os.path.join(self.profile, HISTORY)

    def type_in_console(self, typed: str, options=(), view=False):
        """Runs the reader in a console of its own with |typed| typed into
        it, in the reading view with |view|; the rows of the screen
        afterwards."""
        self.write("input.txt", typed.encode())
        env = dict(os.environ)
        if view:
            env.pop("TESSAVAR_VIEW")
        subprocess.run([WINE, CONSOLE_SCREEN, "--type", "--profile", windows_path(self.profile), *options,
                        "screen.txt", "input.txt", BINARY], cwd=self.workdir, timeout=120, check=True, env=env)
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            return f.read().split("\n")[1:-1]

    def serve_alone(self, *sessions):
        """A server on port 119 in place of those of the cases before."""
        for server in self.servers:
            server.close()
        return self.serve(*sessions)

    def log(self) -> bytes:
        with open(os.path.join(self.workdir, "t.log"), "rb") as f:
            return f.read()

    def history_file(self) -> bytes:
        with open(self.history, "rb") as f:
            return f.read()

    def test_up_at_the_next_session_brings_back_the_lines_of_the_last(self):
        # The file holds UTF-8 whatever the console's code page: a line
        # typed at 932 comes back at 65001, and the other way round.
        for first, second in ((["--code-page", "932"], ["--code-page", "65001"]),
                              (["--code-page", "65001"], ["--code-page", "932"])):
            with self.subTest(first=first[1]):
                if os.path.exists(self.history):
                    os.remove(self.history)
                self.type_in_console("search 表示\nhelp\nexit\n", first)
                self.assertEqual(self.history_file(), "search 表示\nhelp\nexit\n".encode())
                # Up goes back over this session's log and the last one's
                # exit to its help, and once more to its search. The keys,
                # typed before the reader starts, wait while the file's
                # lines go into the console's history.
                rows = self.type_in_console("log t.log\n" + UP * 3 + "\n" + UP * 5 + "\nexit\n", second)
                self.assertEqual(self.log(), b">help\r\n" + HELP_LOG + b">search " + sjis("表示") + b"\r\n0groups\r\n"
                                 b">exit\r\n")
                self.assertEqual(self.history_file(),
                                 "search 表示\nhelp\nexit\nlog t.log\nhelp\nsearch 表示\nexit\n".encode())
                # The lines put into the console's history at start are not shown.
                self.assertEqual(rows[:2], ["Tessavar 02", ">log t.log"])

    def test_a_second_session_at_the_same_time_uses_the_file_too(self):
        # The first session holds the file from its first prompt; its
        # logon waits for the greeting until the second has ended.
        connected, second_ended = threading.Event(), threading.Event()
        self.addCleanup(second_ended.set)

        def held(request):
            if request is None:
                connected.set()
                second_ended.wait(120)
                return GREETING
            return BYE

        self.serve(held)
        self.write("first.txt", b"logon 127.0.0.1\nexit\n")
        first = subprocess.Popen([WINE, CONSOLE_SCREEN, "--type", "--profile", windows_path(self.profile),
                                  "first-screen.txt", "first.txt", BINARY], cwd=self.workdir)
        self.addCleanup(first.wait, 120)
        self.assertTrue(connected.wait(120))
        rows = self.type_in_console("help\nexit\n")
        self.assertEqual(rows[:2], ["Tessavar 02", ">help"])
        self.assertEqual(self.history_file(), b"help\nexit\n")
        second_ended.set()
        self.assertEqual(first.wait(120), 0)
        # The last to end writes the file, as on POSIX.
        self.assertEqual(self.history_file(), b"logon 127.0.0.1\nexit\n")

    def test_the_file_keeps_the_last_1000_lines_and_the_console_gets_the_newest(self):
        # 1001 lines in the file: the first goes. The console keeps as many
        # of the rest as its own history holds (50 unless its user set
        # more): Up twice goes over this session's log to the file's last.
        lines = ["title %d" % n for n in range(1, 1002)]
        with open(self.history, "w") as f:
            f.write("".join(line + "\n" for line in lines))
        self.type_in_console("log t.log\n" + UP * 2 + "\nexit\n")
        self.assertEqual(self.log(), b">title 1001\r\n\r\n>exit\r\n")
        with open(self.history) as f:
            self.assertEqual(f.read(), "".join(line + "\n" for line in lines[4:] + ["log t.log", "title 1001", "exit"]))

    def test_a_file_that_is_a_hard_link_is_neither_read_nor_written(self):
        # (A symbolic link is a reparse point on Windows, refused as well;
        # Wine gives a Unix link as the file it names, so it is not tried.)
        target = os.path.join(self.workdir, "elsewhere")
        with open(target, "wb") as f:
            f.write(b"title 5\n")
        os.link(target, self.history)
        rows = self.type_in_console("help\nlog t.log\n" + UP * 3 + "\nexit\n")
        refused = sjis("履歴ファイルは本人だけの通常のファイルではないため使いません: ").decode("cp932")
        self.assertEqual(rows[1], refused + windows_path(self.history))
        # Nothing of the file was read: Up goes no further back than this
        # session's help.
        self.assertEqual(self.log(), b">help\r\n" + HELP_LOG + b">exit\r\n")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"title 5\n")

    def test_the_answers_of_the_login_never_reach_the_history(self):
        # Up at the prompt after the login brings back the group command
        # before it, never an answer, at either code page. The password is
        # read after an erase of its last character.
        for code_page in ("932", "65001"):
            with self.subTest(code_page=code_page):
                if os.path.exists(self.history):
                    os.remove(self.history)
                server = self.serve_alone([GREETING, b"480 Authentication required\r\n", b"381 PASS required\r\n",
                                           b"281 Ok\r\n", b"211 3 1 3 g\r\n", b"211 3 1 3 g\r\n", BYE])
                rows = self.type_in_console("logon 127.0.0.1\ngroup g\ny\nalice\ns3cretx\b\n" + UP + "\nexit\n",
                                            ["--code-page", code_page])
                self.assertEqual(server.received(), b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS s3cret\r\n"
                                 b"GROUP g\r\nGROUP g\r\nQUIT\r\n")
                # Each answer shows once, after its question, on a line of its own.
                self.assertEqual(rows[5:13], ["注意: パスワードは暗号化されずに送られます", "続けますか (y/n): y",
                                              "ユーザー名: alice", "パスワード:", "281 Ok", "ログインしました",
                                              "211 3 1 3 g", "g>group g"])
                self.assertFalse([row for row in rows if "s3cret" in row], rows)
                self.assertEqual(self.history_file(), b"logon 127.0.0.1\ngroup g\nexit\n")

    def test_tab_completes_the_command_word_and_a_stored_group_name_without_a_space_after_it(self):
        # At code page 932 as the bytes are, and at 65001 in the reading view,
        # where the reader's text reaches the console as UTF-16.
        groups = [b"fj.comp.misc", b"fj.rec.food", b"fj.rec.games"]
        for code_page, view in (("932", False), ("65001", True)):
            with self.subTest(code_page=code_page, view=view):
                if os.path.exists(self.history):
                    os.remove(self.history)
                server = self.serve_alone(list_server(groups))
                # fj.r shares "ec." with both; a second Tab lists the two.
                rows = self.type_in_console("logon 127.0.0.1\nli\t\ngroup fj.c\t\ngroup fj.r\t\tg\t\nexit\n",
                                            ["--code-page", code_page], view)
                self.assertEqual(requests(server), [b"LIST", b"GROUP fj.comp.misc", b"GROUP fj.rec.games", b"QUIT"])
                self.assertEqual(self.history_file(),
                                 b"logon 127.0.0.1\nlist \ngroup fj.comp.misc\ngroup fj.rec.games\nexit\n")
                # The screen shows each line as completed, and the two
                # choices under the line that asked for them, before it is
                # shown again.
                at = rows.index("fj.comp.misc>group fj.rec.")
                self.assertEqual(rows[at:at + 4], ["fj.comp.misc>group fj.rec.", "fj.rec.food", "fj.rec.games",
                                                   "fj.comp.misc>group fj.rec.games"])
                self.assertIn(">list", rows)
                self.assertIn(">group fj.comp.misc", rows)

    def test_a_tab_inside_the_line_completes_the_word_before_it(self):
        # The cursor moved back over the group's argument: what is before
        # the cursor is completed, and what is after it stays after it.
        server = self.serve(list_server([b"fj.comp.misc"]))
        rows = self.type_in_console("logon 127.0.0.1\nlist\ngro fj.comp.misc" + LEFT * 13 + "\t\nexit\n")
        self.assertEqual(requests(server), [b"LIST", b"GROUP fj.comp.misc", b"QUIT"])
        self.assertIn(">group fj.comp.misc", rows)

if __name__ == "__main__":
    unittest.main()
