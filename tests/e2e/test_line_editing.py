"""The prompt at a real terminal in a UTF-8 locale, with the line editor:
keys that edit the line and recall the history, the history file across
sessions, Tab, Ctrl-C at the prompt and during a listing, SIGTERM and
SIGHUP, and the lines that say what a failure means. What each line ran is
read from the log, whose bytes do not depend on how the editor drew it."""

import os
import re
import signal
import stat
import unittest

from harness import BYE, GREETING, HELP, INVALID, WINE, TessavarTestCase, read_output, sjis, title_listing
from terminal import Terminal

UP, LEFT = b"\x1b[A", b"\x1b[D"
ERASE = b"\x7f"
CTRL_C = b"\x03"
HISTORY = ".tessavar_history"
INVALID_LOG = INVALID.replace(b"\n", b"\r\n")
HELP_LOG = HELP.replace(b"\n", b"\r\n")
HELP_SHOWN = "Tessavarコマンド一覧".encode()
INVALID_SHOWN = "無効なコマンド".encode()
PASSWORD_PROMPT = "パスワード: ".encode()


def project_version() -> bytes:
    cmake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(cmake) as f:
        return re.search(r"project\(tessavar VERSION ([0-9.]+)", f.read()).group(1).encode()


class PromptTestCase(TessavarTestCase):
    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.workdir, "home")
        os.mkdir(self.home)
        self.history = os.path.join(self.home, HISTORY)

    def environment(self, term="xterm", view="off"):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env.update(LC_ALL="C.UTF-8", TERM=term, HOME=self.home, TESSAVAR_VIEW=view)
        return env

    def start(self, args=(), stdin=None, raw=False, **env) -> Terminal:
        terminal = Terminal(self.workdir, self.environment(**env), args, stdin=stdin, raw=raw)
        self.addCleanup(terminal.close)
        if stdin is None:
            self.shown = terminal.wait_for(b">", terminal.wait_for(b"Tessavar 02\r\n"))
        return terminal

    def enter(self, terminal, keys: bytes, shows: bytes, prompt=b">"):
        """Types `keys` at the prompt, once the editor shows it, and waits
        until the reader has shown `shows` and the next prompt."""
        start = len(terminal.output)
        terminal.type(keys)
        self.shown = terminal.wait_for(prompt, terminal.wait_for(shows, start))

    def serve_alone(self, *sessions):
        """A server on port 119 in place of those of the cases before."""
        for server in self.servers:
            server.close()
        return self.serve(*sessions)

    def listing(self, term, during_listing):
        """`titles` of four articles, with `during_listing` called once the
        reader has shown article 1 and waits for article 2."""

        def on_stat(number):
            if number == 2:
                terminal.wait_until_waiting_for_the_server(b"1  s1\r\n")
                during_listing(terminal)

        # The second session is the one a reconnection finds.
        server = self.serve_alone(title_listing(4, on_stat=on_stat), title_listing(4))
        terminal = self.start(term=term)
        self.enter(terminal, b"log t.log\n", "記録開始".encode())
        self.enter(terminal, b"logon 127.0.0.1\n", b"200 news ready")
        self.enter(terminal, b"group g\n", b"211 4 1 4 g", b"g>")
        terminal.type(b"titles\n")
        return server, terminal

    def log(self) -> bytes:
        with open(os.path.join(self.workdir, "t.log"), "rb") as f:
            return f.read()

    def history_file(self) -> bytes:
        with open(self.history, "rb") as f:
            return f.read()


@unittest.skipIf(WINE, "the Windows console edits its lines itself (test_windows_console)")
class Editing(PromptTestCase):
    def test_arrows_and_erase_edit_by_character_and_up_recalls_the_lines_before(self):
        terminal = self.start()
        self.enter(terminal, b"log t.log\r", "記録開始".encode())
        self.enter(terminal, b"xyz" + LEFT + LEFT + b"A\r", INVALID_SHOWN)
        # Left twice passes x and 本; the erase takes 日, three bytes of UTF-8.
        self.enter(terminal, "日本x".encode() + LEFT + LEFT + ERASE + b"\r", INVALID_SHOWN)
        self.enter(terminal, UP + UP + b"\r", INVALID_SHOWN)
        terminal.type(b"exit\r")
        self.assertEqual(terminal.wait(), 0)
        self.assertEqual(self.log(), b">xAyz\r\n" + INVALID_LOG + b">" + sjis("本x") + b"\r\n" + INVALID_LOG
                         + b">xAyz\r\n" + INVALID_LOG + b">exit\r\n")

    def test_the_history_is_kept_across_sessions_in_a_file_for_the_user_alone(self):
        # No file yet, a file that others could read, one already private.
        for before, mode in ((None, None), (b"title 5\n", 0o644), (b"title 5\n", 0o600)):
            with self.subTest(before=before, mode=mode and oct(mode)):
                if os.path.exists(self.history):
                    os.remove(self.history)
                if before is not None:
                    with open(self.history, "wb") as f:
                        f.write(before)
                    os.chmod(self.history, mode)
                kept = before or b""
                first = self.start()
                self.enter(first, b"help\r", HELP_SHOWN)
                first.type(b"exit\r")
                self.assertEqual(first.wait(), 0)
                self.assertEqual(stat.S_IMODE(os.stat(self.history).st_mode), 0o600)
                self.assertEqual(self.history_file(), kept + b"help\nexit\n")
                # Up goes back over this session's log and the last one's exit
                # to its help.
                second = self.start()
                self.enter(second, b"log t.log\r", "記録開始".encode())
                self.enter(second, UP + UP + UP + b"\r", HELP_SHOWN)
                second.type(b"exit\r")
                self.assertEqual(second.wait(), 0)
                self.assertEqual(self.log(), b">help\r\n" + HELP_LOG + b">exit\r\n")
                self.assertEqual(self.history_file(), kept + b"help\nexit\nlog t.log\nhelp\nexit\n")

    def test_the_history_keeps_the_last_1000_lines_and_reads_a_file_of_any_size_whole(self):
        def numbered(count):
            return [b"title %d" % n for n in range(1, count + 1)]

        cases = [
            (numbered(999), numbered(999)),
            (numbered(1000), numbered(1000)[1:]),
            (numbered(1001), numbered(1001)[2:]),
            # Files of 4095, 4096 and 4097 bytes, around the reader's chunk.
            ([b"a" * 4094], [b"a" * 4094]),
            ([b"a" * 4095], [b"a" * 4095]),
            ([b"a" * 4094, b"b"], [b"a" * 4094, b"b"]),
        ]
        for lines, kept in cases:
            with self.subTest(lines=len(lines), size=len(b"\n".join(lines)) + 1):
                with open(self.history, "wb") as f:
                    f.write(b"\n".join(lines) + b"\n")
                terminal = self.start()
                terminal.type(b"exit\r")
                self.assertEqual(terminal.wait(), 0)
                self.assertEqual(self.history_file(), b"\n".join(kept + [b"exit"]) + b"\n")

    def test_a_history_file_that_is_a_link_is_neither_read_nor_written(self):
        target = os.path.join(self.workdir, "elsewhere")
        with open(target, "wb") as f:
            f.write(b"help\n")
        os.chmod(target, 0o644)
        os.symlink(target, self.history)
        terminal = self.start()
        terminal.wait_for(sjis("履歴ファイルは本人だけの通常のファイルではないため使いません: ").decode("cp932").encode()
                          + self.history.encode())
        # Nothing to recall, the help of the file not read: Up leaves the
        # line empty.
        self.enter(terminal, UP + b"\r", b"\n")
        terminal.type(b"exit\r")
        self.assertEqual(terminal.wait(), 0)
        self.assertNotIn(HELP_SHOWN, terminal.output)
        self.assertTrue(os.path.islink(self.history))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"help\n")
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o644)

    def test_the_answers_of_the_login_never_reach_the_history(self):
        server = self.serve([GREETING, b"480 Authentication required\r\n", b"381 PASS required\r\n",
                             b"281 Ok\r\n", b"211 3 1 3 g\r\n", BYE])
        terminal = self.start()
        self.enter(terminal, b"logon 127.0.0.1\r", b"200 news ready")
        start = len(terminal.output)
        terminal.type(b"group g\r")
        terminal.wait_for(b"(y/n): ", start)
        terminal.type(b"y\n")
        terminal.wait_for("ユーザー名: ".encode(), start)
        terminal.type(b"alice\n")
        terminal.answer_unseen(PASSWORD_PROMPT, b"s3cret\n", start)
        self.shown = terminal.wait_for(b"g>", terminal.wait_for(b"211 3 1 3 g", start))
        terminal.type(b"exit\r")
        self.assertEqual(terminal.wait(), 0)
        self.assertEqual(server.received(), b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS s3cret\r\nGROUP g\r\n"
                         b"QUIT\r\n")
        self.assertEqual(self.history_file(), b"logon 127.0.0.1\ngroup g\nexit\n")

    def test_keys_typed_during_a_listing_come_first_at_the_next_prompts_in_order(self):
        # Typed while the listing runs, the terminal's own echo showing
        # them: a whole line, then the start of one that is finished at the
        # prompt.
        server, terminal = self.listing("xterm", lambda t: t.type_echoed(b"title 1\nhe"))
        self.shown = terminal.wait_for(b"g>", terminal.wait_for(b"\r\n s1"))
        self.enter(terminal, b"lp\r", HELP_SHOWN, b"g>")
        terminal.type(b"exit\r")
        self.assertEqual(terminal.wait(), 0)
        self.assertEqual(self.log(), b">logon 127.0.0.1\r\n200 news ready\r\n>group g\r\n211 4 1 4 g\r\n"
                         b"g>titles\r\n1  s1\r\n2  s2\r\n3  s3\r\n4  s4\r\ng>title 1\r\n s1\r\ng>help\r\n"
                         + HELP_LOG + b"g>exit\r\n")
        self.assertTrue(server.received().endswith(b"STAT 1\r\nHEAD\r\nQUIT\r\n"))

    def test_up_to_100_choices_are_listed_and_more_are_counted(self):
        for count in (99, 100, 101):
            with self.subTest(count=count):
                # Names that share no beginning: the first Tab lists them.
                names = [b"%d" % n for n in range(count)]
                self.serve_alone([GREETING, b"215 list\r\n" + b"".join(n + b" 1 1 y\r\n" for n in names) + b".\r\n",
                                  BYE])
                terminal = self.start()
                self.enter(terminal, b"logon 127.0.0.1\r", b"200 news ready")
                self.enter(terminal, b"list\r", b"%dgroups" % count)
                start = len(terminal.output)
                terminal.type(b"group \t")
                if count <= 100:
                    terminal.wait_for(b"\r\n".join(names) + b"\r\n", start)
                else:
                    terminal.wait_for("候補が多いため一覧は省きます。続けて入力してください。候補の数: 101\r\n".encode(),
                                      start)
                    self.assertNotIn(b"\r\n0\r\n", terminal.output[start:])
                terminal.type(b"\x15exit\r")
                self.assertEqual(terminal.wait(), 0)

    def test_tab_completes_the_command_word_and_a_stored_group_name_without_a_space_after_it(self):
        groups = [b"fj.comp.misc", b"fj.rec.food", b"fj.rec.games"]
        server = self.serve([GREETING, b"215 list\r\n" + b"".join(g + b" 3 1 y\r\n" for g in groups) + b".\r\n",
                             b"211 3 1 3 fj.comp.misc\r\n", b"211 3 1 3 fj.rec.games\r\n", BYE])
        terminal = self.start()
        self.enter(terminal, b"logon 127.0.0.1\r", b"200 news ready")
        self.enter(terminal, b"li\t\r", b"fj.rec.games")
        self.enter(terminal, b"group fj.c\t\r", b"211 3 1 3 fj.comp.misc", b"fj.comp.misc>")
        # fj.r shares "ec." with both; a second Tab lists the two.
        start = len(terminal.output)
        terminal.type(b"group fj.r\t\t")
        terminal.wait_for(b"fj.rec.food\r\nfj.rec.games\r\n", terminal.wait_for(b"ec.", start))
        self.enter(terminal, b"g\t\r", b"211 3 1 3 fj.rec.games", b"fj.rec.games>")
        terminal.type(b"exit\r")
        self.assertEqual(terminal.wait(), 0)
        self.assertEqual(server.received(), b"LIST\r\nGROUP fj.comp.misc\r\nGROUP fj.rec.games\r\nQUIT\r\n")
        self.assertEqual(self.history_file(),
                         b"logon 127.0.0.1\nlist \ngroup fj.comp.misc\ngroup fj.rec.games\nexit\n")


@unittest.skipIf(WINE, "the Windows console gets its Ctrl-C from Windows (test_windows_escape)")
class Interrupts(PromptTestCase):
    """At a terminal with the line editor, and at one of no known type,
    where the terminal edits the lines."""

    TERMS = ("xterm", "dumb")

    def test_ctrl_c_at_the_prompt_drops_the_line_and_the_reader_lives_on(self):
        for term in self.TERMS:
            with self.subTest(term=term):
                server = self.serve_alone([GREETING, BYE])
                terminal = self.start(term=term)
                self.enter(terminal, b"log t.log\n", "記録開始".encode())
                self.enter(terminal, b"logon 127.0.0.1\n", b"200 news ready")
                terminal.type(b"abc")
                terminal.wait_for(b"abc", self.shown)
                self.enter(terminal, CTRL_C, b"\n")
                self.enter(terminal, b"help\n", HELP_SHOWN)
                terminal.type(b"exit\n")
                self.assertEqual(terminal.wait(), 0)
                self.assertEqual(server.received(), b"QUIT\r\n")
                self.assertEqual(self.log(), b">logon 127.0.0.1\r\n200 news ready\r\n>help\r\n" + HELP_LOG
                                 + b">exit\r\n")

    def test_ctrl_c_during_a_listing_breaks_it_as_esc_does(self):
        # Ctrl-C comes while the reader waits for article 2's reply, which the
        # server sends right after it. Either the reply is read first and
        # the listing breaks after it, as for Esc, its replies in flight
        # read; or the wait ends first, and the connection whose reply is
        # still to come is made anew. Either way the next command reads its
        # own reply.
        stopped = sjis("応答を待つのを中止しました") + b"\r\n" + sjis("再接続しました") + b"\r\n"
        for term in self.TERMS:
            with self.subTest(term=term):
                server, terminal = self.listing(term, lambda t: t.type(CTRL_C))
                self.shown = terminal.wait_for(b"g>", terminal.wait_for(b"\r\n", terminal.wait_for(b"1  s1\r\n")))
                self.enter(terminal, b"title 1\n", b" s1", b"g>")
                terminal.type(b"exit\n")
                self.assertEqual(terminal.wait(), 0)
                head = b">logon 127.0.0.1\r\n200 news ready\r\n>group g\r\n211 4 1 4 g\r\ng>titles\r\n1  s1\r\n"
                tail = b"g>title 1\r\n s1\r\ng>exit\r\n"
                log = self.log()
                # A signal that comes late on a busy machine breaks the
                # listing an article or two later.
                listed = re.escape(head) + rb"(2  s2\r\n(3  s3\r\n)?break\r\n|" + re.escape(stopped) + b")"
                self.assertRegex(log, b"^" + listed + re.escape(tail) + b"$")
                received = server.received(1 if stopped in log else 0)
                # The replies in flight were read before title 1's request went.
                self.assertTrue(received.endswith(b"STAT 1\r\nHEAD\r\nQUIT\r\n"), received[-60:])
                # The listing asks for each of its four articles once at most.
                self.assertLessEqual(server.received(0).count(b"STAT "), 5)
                self.servers.pop().close()

    def test_ctrl_c_during_a_wait_for_a_reply_gives_the_prompt_back_on_a_renewed_connection(self):
        # The server never answers ARTICLE 1: Ctrl-C ends the wait at once,
        # the connection whose reply is still to come is given up and made
        # anew, and the next command gets its own reply from the new one.
        article = b"220 1 <a>\r\nbody\r\n.\r\n"
        for term in self.TERMS:
            with self.subTest(term=term):
                server = self.serve_alone([GREETING, b"211 3 1 3 g\r\n"],
                                          [b"200 again\r\n", b"211 3 1 3 g\r\n", article, BYE])
                terminal = self.start(term=term)
                self.enter(terminal, b"logon 127.0.0.1\n", b"200 news ready")
                self.enter(terminal, b"group g\n", b"211 3 1 3 g", b"g>")
                terminal.type(b"article 1\n")
                terminal.wait_until_waiting_for_the_server(b"article 1\r\n")
                terminal.type(CTRL_C)
                self.shown = terminal.wait_for(b"g>", terminal.wait_for("再接続しました".encode()))
                self.enter(terminal, b"article 1\n", b"body", b"g>")
                terminal.type(b"exit\n")
                self.assertEqual(terminal.wait(), 0)
                self.assertEqual(server.received(0), b"GROUP g\r\nARTICLE 1\r\n")
                self.assertEqual(server.received(1), b"GROUP g\r\nARTICLE 1\r\nQUIT\r\n")

    def test_sigterm_and_sighup_end_the_reader_as_exit_does(self):
        for term in self.TERMS:
            for sent in (signal.SIGTERM, signal.SIGHUP):
                with self.subTest(term=term, signal=sent.name, at="prompt"):
                    server = self.serve_alone([GREETING, BYE])
                    terminal = self.start(term=term)
                    self.enter(terminal, b"log t.log\n", "記録開始".encode())
                    self.enter(terminal, b"logon 127.0.0.1\n", b"200 news ready")
                    self.enter(terminal, b"help\n", HELP_SHOWN)
                    terminal.proc.send_signal(sent)
                    self.assertEqual(terminal.wait(), 0)
                    self.assertEqual(server.received(), b"QUIT\r\n")
                    self.assertEqual(self.log(), b">logon 127.0.0.1\r\n200 news ready\r\n>help\r\n" + HELP_LOG)
                with self.subTest(term=term, signal=sent.name, at="listing"):
                    # The signal comes while the reader waits for article
                    # 2's reply, which the server sends right after it: the
                    # reply may be read first, or the wait end first. Either
                    # way the reader ends as `exit` does, QUIT the last
                    # request of its last connection, and the log whole up
                    # to where the listing stopped.
                    server, terminal = self.listing(term, lambda t: t.proc.send_signal(sent))
                    self.assertEqual(terminal.wait(), 0)
                    # Where the wait ended first, QUIT goes out on a
                    # connection whose replies are unread: the close that
                    # follows resets it, and the server's TCP may throw the
                    # QUIT away unread. Then the reader says it stopped.
                    received = server.received()
                    stopped = sjis("応答を待つのを中止しました") + b"\r\n"
                    self.assertTrue(received.endswith(b"QUIT\r\n") or self.log().endswith(stopped),
                                    (received[-80:], self.log()[-200:]))
                    self.assertEqual(len(server.sessions), 1)
                    self.assertTrue(self.log().startswith(b">logon 127.0.0.1\r\n200 news ready\r\n>group g\r\n"
                                                          b"211 4 1 4 g\r\ng>titles\r\n1  s1\r\n"), self.log())


@unittest.skipIf(WINE, "a signal of POSIX")
class InterruptWithoutAPrompt(TessavarTestCase):
    def test_ctrl_c_ends_a_reader_whose_commands_come_through_a_pipe_as_exit_does(self):
        # There is no prompt to come back to: SIGINT ends it, QUIT sent.
        server = self.serve([GREETING, BYE])
        with self.running_tessavar() as proc:
            proc.stdin.write(b"logon 127.0.0.1\n")
            proc.stdin.flush()
            read_output(proc.stdout, b">200 news ready\n>")
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.wait(timeout=30), 0)
        self.assertEqual(server.received(), b"QUIT\r\n")


class InformationOptions(TessavarTestCase):
    def test_help_and_version_answer_at_once_without_reading_input(self):
        usage = sjis("使い方: tessavar [オプション] [スクリプトファイル]") + b"\n"
        cases = [
            (("--help",), usage),
            (("--view", "--help"), usage),
            (("--version",), b"tessavar " + project_version() + b"\n"),
        ]
        for args, first_line in cases:
            with self.subTest(args=args):
                # The input stays open: an answer that waited for it would hang.
                proc = self.start_tessavar_with(args)
                out, _ = proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, 0)
                self.assertTrue(out.replace(b"\r\n", b"\n").startswith(first_line), out[:80])
                self.assertNotIn(b"Tessavar 02", out)
                if args[-1] == "--help":
                    for option in (b"--view", b"--no-view", b"--no-pager", b"--help", b"--version"):
                        self.assertIn(b"  " + option + b" ", out)

    def start_tessavar_with(self, args):
        import subprocess
        proc = subprocess.Popen(self.command(*args), stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=self.workdir)
        self.addCleanup(proc.stdin.close)
        return proc


@unittest.skipIf(WINE, "the Windows console is driven by test_windows_console")
class FailureLines(PromptTestCase):
    COMMANDS = b"list\ntitles\nbogus\nlogon no-such-host.invalid\nlogon 127.0.0.1\n"

    def test_at_a_terminal_in_the_view_a_bare_failure_gets_a_line_that_says_what_to_do(self):
        shown = self.start(stdin=self.COMMANDS, raw=True, view="on").finish().decode("utf-8")
        self.assertEqual(shown, "Tessavar 02\n>\nサーバーに接続していません。logon でサーバーに接続してください\n"
                         ">サーバーに接続していません。logon でサーバーに接続してください\n"
                         ">無効なコマンド\nhelp でコマンドの一覧を表示します\n"
                         ">Connect Error!\nホスト名が見つかりません。名前の綴りとネットワークの接続を確かめてください\n"
                         ">Connect Error!\nサーバーに接続できません。アドレスとポート番号、サーバーが動いているかを確かめてください\n>")

    def test_no_group_is_said_where_nothing_can_be_listed_or_the_server_says_412(self):
        def respond(request):
            if request is None:
                return GREETING
            if request.startswith((b"STAT", b"HEAD")):
                return b"412 No newsgroup selected\r\n"
            if request.startswith(b"ARTICLE"):
                return b"220 1 <m>\r\nSubject: s\r\n\r\nbody\r\n.\r\n"
            return BYE

        self.serve(respond)
        shown = self.start(stdin=b"logon 127.0.0.1\ntitles\ntitle 1\narticle 1\n", raw=True,
                           view="on").finish().decode("utf-8")
        no_group = "ニュースグループが選ばれていません。group でグループを選んでください\n"
        listed, titled, article = shown.split(">")[2:5]
        self.assertEqual(listed, no_group)
        self.assertEqual(titled, "412 No newsgroup selected\n" + no_group)
        # The server had a group for article: no line after it.
        self.assertTrue(article.endswith("body\n"), article)

    def test_pipes_and_the_bytes_view_keep_the_bare_status(self):
        expected = b">\n>>" + INVALID + b">Connect Error!\n>Connect Error!\n>"
        self.assertConsole(self.run_tessavar(self.COMMANDS), expected)
        shown = self.start(stdin=self.COMMANDS, raw=True, view="off").finish()
        self.assertEqual(shown, b"Tessavar 02\n" + expected.replace(INVALID, INVALID_SHOWN + b"\n"))
