"""The login (AUTHINFO USER and PASS) with the real binary against a
scripted server: from the netrc file right after the greeting, from the
terminal after a 480, never without a terminal; each reply and our line for
it; the password on the wire only, never on the console or in the log."""

import os
import re
import secrets
import subprocess
import termios
import unittest

from harness import BINARY, BYE, GREETING, LOG_STARTED, WINE, TessavarTestCase, dos, sjis, title_listing
from terminal import Terminal, echo_of

PASSWORD = b"pw-" + secrets.token_hex(8).encode()
IN_CLEAR = sjis("注意: パスワードは暗号化されずに送られます") + b"\n"
LOGGED_IN = sjis("ログインしました") + b"\n"
REJECTED = sjis("ログインが拒否されました") + b"\n"
WANTS_TLS = sjis("このサーバーは暗号化を求めています。nntps://で接続してください") + b"\n"
NOT_PERMITTED = sjis("このサーバーでは許可されていません") + b"\n"
NETRC_REFUSED = sjis("netrcファイルは他のユーザーも読めるため使いません: ")
NETRC_UNSAFE = sjis("netrcファイルのこのサーバーの項目は値に改行などの制御文字を含むため使いません: ")
USER_PROMPT = "ユーザー名: ".encode()  # as the UTF-8 terminal shows them
PASSWORD_PROMPT = "パスワード: ".encode()
WARNING_AND_QUESTION = "注意: パスワードは暗号化されずに送られます\r\n続けますか (y/n): ".encode()
DROPPED = "先に入力された文字は破棄しました\r\n".encode()
NEED_LOGIN = b"480 Authentication required\r\n"
# Where the reader waits for the user: a prompt, the question, the user
# name's or the password's. What it shows up to the first of them is all it
# will show until something is typed, so a wrong exchange shows at once.
WAITS = (b">", "(y/n): ".encode(), USER_PROMPT, PASSWORD_PROMPT)


class LoginTestCase(TessavarTestCase):
    def netrc(self, text: bytes, mode=0o600):
        with open(self.netrc_file, "wb") as f:
            f.write(text)
        os.chmod(self.netrc_file, mode)

    def assertNoPassword(self, *outputs):
        for output in outputs:
            self.assertNotIn(PASSWORD, output)
            self.assertNotIn(PASSWORD[3:], output)


class FromNetrc(LoginTestCase):
    def test_the_entry_of_the_host_logs_in_right_after_the_greeting(self):
        self.netrc(b"machine other login bob password x\nmachine 127.0.0.1 login alice password %s\n" % PASSWORD)
        server = self.serve([GREETING, b"381 PASS required\r\n", b"281 Ok\r\n", b"211 3 1 3 g\r\n", BYE])
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\ngroup g\nquit\n")
        shown = b"200 news ready\n" + IN_CLEAR + b"281 Ok\n" + LOGGED_IN
        self.assertConsole(result, b">" + LOG_STARTED + b">" + shown + b">211 3 1 3 g\ng>205 bye\n>")
        self.assertEqual(server.received(), b"AUTHINFO USER alice\r\nAUTHINFO PASS %s\r\nGROUP g\r\nQUIT\r\n" % PASSWORD)
        log = result.file("t.log")
        self.assertEqual(log, dos(b">logon 127.0.0.1\n" + shown + b">group g\n211 3 1 3 g\ng>quit\n205 bye\n"))
        self.assertNoPassword(result.stdout, log)

    def test_the_host_is_looked_up_as_typed_without_scheme_or_port(self):
        self.netrc(b"machine localhost login alice password %s\n" % PASSWORD)
        server = self.serve([GREETING, b"281 Ok\r\n", BYE], [GREETING, BYE])
        result = self.run_tessavar(b"logon news://localhost:119/\nquit\nlogon 127.0.0.1\nquit\n")
        # A user accepted without a password: no PASS goes out.
        self.assertConsole(result, b">200 news ready\n" + IN_CLEAR + b"281 Ok\n" + LOGGED_IN + b">205 bye\n"
                           b">200 news ready\n>205 bye\n>")
        self.assertEqual(server.received(0), b"AUTHINFO USER alice\r\nQUIT\r\n")
        self.assertEqual(server.received(1), b"QUIT\r\n")

    def test_each_refusal_is_shown_with_its_meaning_and_the_session_goes_on(self):
        cases = [
            ([b"381 PASS required\r\n", b"481 Authentication failed\r\n"], REJECTED, True),
            ([b"481 no such user\r\n"], REJECTED, False),
            ([b"381 PASS required\r\n", b"482 Authentication commands issued out of sequence\r\n"], REJECTED, True),
            ([b"483 Encryption required\r\n"], WANTS_TLS, False),
            ([b"502 Command unavailable\r\n"], NOT_PERMITTED, False),
            ([b"500 What?\r\n"], b"", False),
        ]
        for replies, meaning, password_sent in cases:
            with self.subTest(replies=replies):
                self.netrc(b"machine 127.0.0.1 login alice password %s\n" % PASSWORD)
                server = self.serve([GREETING, *replies, b"215 list\r\n.\r\n", BYE])
                result = self.run_tessavar(b"logon 127.0.0.1\nlist\n")
                self.assertConsole(result, b">200 news ready\n" + IN_CLEAR + replies[-1].rstrip(b"\r\n") + b"\n" +
                                   meaning + b">215 list\r\n\n0groups\n>")
                sent = b"AUTHINFO USER alice\r\n" + (b"AUTHINFO PASS %s\r\n" % PASSWORD if password_sent else b"")
                self.assertEqual(server.received(), sent + b"LIST\r\nQUIT\r\n")
                self.assertNoPassword(result.stdout)
                self.servers.pop().close()

    @unittest.skipIf(WINE, "Windows has no permission bits for others")
    def test_a_file_others_may_read_is_refused_and_nothing_is_sent(self):
        self.netrc(b"machine 127.0.0.1 login alice password %s\n" % PASSWORD, mode=0o644)
        server = self.serve([GREETING, BYE], [GREETING, BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\nquit\nlogon localhost\nquit\n")
        # Said where it would have logged in; for another host nothing changes.
        self.assertConsole(result, b">200 news ready\n" + NETRC_REFUSED + self.netrc_file.encode() + b"\n>205 bye\n"
                           b">200 news ready\n>205 bye\n>")
        self.assertEqual(server.received(0), b"QUIT\r\n")
        self.assertEqual(server.received(1), b"QUIT\r\n")

    def test_an_entry_with_a_line_break_in_a_value_is_not_used_and_says_so(self):
        # A quoted value could otherwise carry a request of its own.
        cases = [
            b'machine 127.0.0.1 login "alice\r\nLIST" password %s\n' % PASSWORD,
            b'machine 127.0.0.1 login alice password "%s\r\nLIST"\n' % PASSWORD,
        ]
        for text in cases:
            with self.subTest(text=text):
                self.netrc(text)
                server = self.serve([GREETING, BYE])
                result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\nquit\n")
                shown = b"200 news ready\n" + NETRC_UNSAFE + os.environ["NETRC"].encode() + b"\n"
                self.assertConsole(result, b">" + LOG_STARTED + b">" + shown + b">205 bye\n>")
                self.assertEqual(server.received(), b"QUIT\r\n")
                self.assertEqual(result.file("t.log"), dos(b">logon 127.0.0.1\n" + shown + b">quit\n205 bye\n"))
                self.assertNoPassword(result.stdout, result.file("t.log"))
                self.servers.pop().close()


class WithoutTerminal(LoginTestCase):
    def test_a_480_is_shown_as_any_status_and_the_next_command_runs(self):
        server = self.serve([GREETING, NEED_LOGIN, NEED_LOGIN, b"215 list\r\n.\r\n", BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup g\ntitle 1\nlist\nquit\n")
        # A refused GROUP still names the group at the prompt, as without a
        # login.
        self.assertConsole(result, b">200 news ready\n>480 Authentication required\ng>480 Authentication required\n"
                           b"g>215 list\r\n\n0groups\ng>205 bye\n>")
        self.assertEqual(server.received(), b"GROUP g\r\nSTAT 1\r\nLIST\r\nQUIT\r\n")


def core_file_limit(pid) -> str:
    """The soft and hard limits of the process's core file size."""
    with open(f"/proc/{pid}/limits") as limits:
        return " ".join(next(line for line in limits if line.startswith("Max core file size")).split()[4:6])


def login_server(articles=0, refuse_from=1, still_refused=()):
    """A server that wants a login: GROUP g and the STAT of articles from
    `refuse_from` on are refused with 480 until AUTHINFO USER alice and PASS
    PASSWORD, and the STAT of those in `still_refused` after it too; the
    title listing's replies otherwise (see title_listing)."""
    state = {"user": None, "in": False}
    listing = title_listing(articles)

    def respond(request):
        if request is None:
            return GREETING
        word, _, argument = request.strip().partition(b" ")
        if word == b"AUTHINFO":
            kind, _, value = argument.partition(b" ")
            if kind == b"USER":
                state["user"] = value
                return b"381 PASS required\r\n"
            state["in"] = state["user"] == b"alice" and value == PASSWORD
            return b"281 Ok\r\n" if state["in"] else b"481 Authentication failed\r\n"
        if word == b"STAT" and int(argument) in still_refused:
            state["refused"] = True
            return NEED_LOGIN
        if word == b"HEAD" and state.pop("refused", False):
            return NEED_LOGIN
        if not state["in"]:
            if word == b"GROUP" and refuse_from <= 1:
                return NEED_LOGIN
            if word == b"STAT" and int(argument) >= refuse_from:
                state["refused"] = True
                return NEED_LOGIN
            if word == b"HEAD" and state.pop("refused", False):
                return NEED_LOGIN
        return listing(request)

    return respond


@unittest.skipIf(WINE, "the Windows console is driven by test_windows_console")
class AtTheTerminal(LoginTestCase):
    def start(self, argv=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env["LC_ALL"] = "C.UTF-8"
        # The bytes of the exchange, as outside the reading view: in it the
        # reader also asks for the server's capabilities.
        env["TESSAVAR_VIEW"] = "off"
        terminal = Terminal(self.workdir, env, argv=argv)
        self.terminals.append(terminal)
        self.waited_to = terminal.wait_for(b">")
        return terminal

    def setUp(self):
        super().setUp()
        self.terminals = []

    def tearDown(self):
        # The reader goes first: a test that failed leaves it waiting, and
        # the server would wait for it to close.
        for terminal in self.terminals:
            terminal.close()
        super().tearDown()

    def answer(self, terminal, keys: bytes) -> bytes:
        """Types `keys`, echoed, and returns what the reader shows after them
        up to where it next waits (see WAITS). Nothing may come between that
        wait and the echo: a line left over from an answer would run there."""
        at = terminal.type_echoed(keys)
        self.assertEqual(terminal.output[self.waited_to:at - len(echo_of(keys))], b"", "shown before %r" % keys)
        return self.shown_from(terminal, at)

    def answer_password(self, terminal, password: bytes, start: int) -> bytes:
        """Types `password` once its question shows after `start` with echo
        off; returns what the reader shows after the question up to where it
        next waits."""
        return self.shown_from(terminal, terminal.answer_unseen(PASSWORD_PROMPT, password + b"\n", start))

    def shown_from(self, terminal, start: int) -> bytes:
        """What the reader shows from `start` up to where it next waits."""
        self.waited_to = terminal.wait_for_first(WAITS, start)
        return terminal.output[start:self.waited_to]

    def log_in(self, terminal, typed: bytes, refused: bytes, user=b"alice", password=PASSWORD) -> bytes:
        """Types `typed`, which the reader must answer with `refused` and the
        question; answers yes to the password going unencrypted, the user
        name, then the password, typed unseen once its question shows with
        echo off. Returns what the reader shows after the password."""
        self.assertEqual(self.answer(terminal, typed), refused + WARNING_AND_QUESTION)
        self.assertEqual(self.answer(terminal, b"y\n"), USER_PROMPT)
        at = terminal.type_echoed(user + b"\n")
        # Nothing of the name is left over to be thrown away before the
        # password's question.
        self.assertEqual(self.shown_from(terminal, at), PASSWORD_PROMPT)
        return self.answer_password(terminal, password, at)

    def test_a_480_asks_at_the_terminal_logs_in_and_sends_the_request_again_once(self):
        server = self.serve(login_server())
        # Core dumps allowed at the start, as far as the hard limit lets.
        terminal = self.start(["sh", "-c", 'ulimit -c "$(ulimit -H -c)" && exec "$0"', BINARY])
        self.assertNotEqual(core_file_limit(terminal.proc.pid), "0 0")
        self.answer(terminal, b"log t.log\n")
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        # The refusal shows before the questions.
        self.assertEqual(self.answer(terminal, b"group g\n"), NEED_LOGIN + WARNING_AND_QUESTION)
        self.assertEqual(self.answer(terminal, b"y\n"), USER_PROMPT)
        at = terminal.type_echoed(b"alice\n")
        self.assertEqual(self.shown_from(terminal, at), PASSWORD_PROMPT)
        # No core dump can hold the password that is about to be typed.
        self.assertEqual(core_file_limit(terminal.proc.pid), "0 0")
        # The reply to PASS read and shown, and GROUP sent once more.
        self.assertEqual(self.answer_password(terminal, PASSWORD, at),
                         "\r\n281 Ok\r\nログインしました\r\n211 0 1 0 g\r\ng>".encode())
        terminal.type_echoed(b"quit\n")
        terminal.type(b"exit\n")
        shown = terminal.finish()
        self.assertEqual(server.received(), b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS %s\r\nGROUP g\r\n"
                         b"QUIT\r\n" % PASSWORD)
        with open(os.path.join(self.workdir, "t.log"), "rb") as f:
            log = f.read()
        self.assertIn(b"\r\n281 Ok\r\n", log)
        self.assertNoPassword(shown, log)
        self.assertNotIn(b"alice", log)  # the questions and their answers stay on the terminal

    def test_a_pass_answered_with_anything_but_281_is_no_login_and_nothing_is_sent_again(self):
        server = self.serve([GREETING, NEED_LOGIN, b"381 PASS required\r\n", b"250 ok\r\n", BYE])
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        self.assertEqual(self.log_in(terminal, b"group g\n", NEED_LOGIN), b"\r\n250 ok\r\ng>")
        self.assertEqual(self.answer(terminal, b"quit\n"), b"205 bye\r\n>")
        terminal.type(b"exit\n")
        terminal.finish()
        self.assertEqual(server.received(), b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS %s\r\nQUIT\r\n"
                         % PASSWORD)

    def test_a_user_name_longer_than_a_line_goes_as_its_first_511_bytes_and_the_next_line_is_the_password(self):
        server = self.serve(login_server())
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        names = [(b"0123456789" * 60)[:length] for length in (510, 511, 512, 600)]
        for name in names:
            with self.subTest(length=len(name)):
                self.assertEqual(self.log_in(terminal, b"group g\n", NEED_LOGIN, user=name),
                                 "\r\n481 Authentication failed\r\nログインが拒否されました\r\ng>".encode())
        self.assertEqual(self.answer(terminal, b"quit\n"), b"205 bye\r\n>")
        terminal.type(b"exit\n")
        terminal.finish()
        self.assertEqual(server.received(), b"".join(b"GROUP g\r\nAUTHINFO USER %s\r\nAUTHINFO PASS %s\r\n"
                                                     % (name[:511], PASSWORD) for name in names) + b"QUIT\r\n")

    def test_over_plain_tcp_only_y_or_yes_lets_the_password_go_and_a_no_sends_nothing(self):
        server = self.serve(login_server())
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        for answer in (b"n", b"", b"no", b"ye", b"yes!"):
            with self.subTest(answer=answer):
                self.assertEqual(self.answer(terminal, b"group g\n"), NEED_LOGIN + WARNING_AND_QUESTION)
                self.assertEqual(self.answer(terminal, answer + b"\n"), b"g>")
        self.assertEqual(self.answer(terminal, b"group g\n"), NEED_LOGIN + WARNING_AND_QUESTION)
        self.assertEqual(self.answer(terminal, b"YES\n"), USER_PROMPT)
        at = terminal.type_echoed(b"alice\n")
        self.assertEqual(self.answer_password(terminal, PASSWORD, at),
                         "\r\n281 Ok\r\nログインしました\r\n211 0 1 0 g\r\ng>".encode())
        terminal.type(b"exit\n")
        shown = terminal.finish()
        self.assertEqual(shown.count(USER_PROMPT), 1)
        self.assertEqual(server.received(), b"GROUP g\r\n" * 6 + b"AUTHINFO USER alice\r\nAUTHINFO PASS %s\r\n"
                         b"GROUP g\r\nQUIT\r\n" % PASSWORD)

    def test_lines_typed_before_the_password_question_are_thrown_away_and_it_is_said(self):
        server = self.serve(login_server())
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        # All in one go: the terminal shows the password typed ahead as it
        # comes, so it is not taken for one typed unseen.
        at = terminal.type_echoed(b"group g\ny\nalice\ntyped-ahead\n")
        at = terminal.wait_for(DROPPED + PASSWORD_PROMPT, at)
        # Echo went off before the question showed.
        self.assertFalse(terminal.modes()[3] & termios.ECHO)
        self.assertEqual(self.answer_password(terminal, PASSWORD, at - len(PASSWORD_PROMPT)),
                         "\r\n281 Ok\r\nログインしました\r\n211 0 1 0 g\r\ng>".encode())
        terminal.type(b"exit\n")
        shown = terminal.finish()
        self.assertEqual(server.received(), b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS %s\r\nGROUP g\r\n"
                         b"QUIT\r\n" % PASSWORD)
        self.assertNoPassword(shown)

    def test_a_netrc_entry_without_a_password_gets_it_asked_for(self):
        self.netrc(b"machine 127.0.0.1 login alice\n")
        server = self.serve(login_server())
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n" + WARNING_AND_QUESTION)
        at = terminal.type_echoed(b"y\n")
        self.assertEqual(self.shown_from(terminal, at), PASSWORD_PROMPT)
        self.assertEqual(self.answer_password(terminal, PASSWORD, at), "\r\n281 Ok\r\nログインしました\r\n>".encode())
        self.assertEqual(self.answer(terminal, b"group g\n"), b"211 0 1 0 g\r\ng>")
        terminal.type(b"exit\n")
        shown = terminal.finish()
        self.assertNotIn(USER_PROMPT, shown)
        self.assertEqual(server.received(), b"AUTHINFO USER alice\r\nAUTHINFO PASS %s\r\nGROUP g\r\nQUIT\r\n"
                         % PASSWORD)
        self.assertNoPassword(shown)

    def test_a_rejected_login_is_not_sent_again_and_a_later_480_asks_again(self):
        server = self.serve(login_server())
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        self.assertEqual(self.log_in(terminal, b"group g\n", NEED_LOGIN, password=b"wrong-" + PASSWORD),
                         "\r\n481 Authentication failed\r\nログインが拒否されました\r\ng>".encode())
        self.assertEqual(self.log_in(terminal, b"group g\n", NEED_LOGIN),
                         "\r\n281 Ok\r\nログインしました\r\n211 0 1 0 g\r\ng>".encode())
        terminal.type(b"exit\n")
        shown = terminal.finish()
        self.assertEqual(server.received(), b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS wrong-%s\r\n"
                         b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS %s\r\nGROUP g\r\nQUIT\r\n"
                         % (PASSWORD, PASSWORD))
        self.assertNoPassword(shown)

    def test_a_480_inside_a_title_window_drains_the_replies_in_flight_then_goes_on(self):
        server = self.serve(login_server(articles=40, refuse_from=20))
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        self.assertEqual(self.answer(terminal, b"group g\n"), b"211 40 1 40 g\r\ng>")
        listed = lambda numbers: b"".join(b"%d  s%d\r\n" % (n, n) for n in numbers)
        self.assertEqual(self.log_in(terminal, b"titles\n", listed(range(1, 20)) + NEED_LOGIN),
                         "\r\n281 Ok\r\nログインしました\r\n".encode() + listed(range(20, 41)) + b"g>")
        terminal.type(b"exit\n")
        shown = terminal.finish()
        wire = server.received()
        before, _, after = wire.partition(b"AUTHINFO USER alice\r\nAUTHINFO PASS %s\r\n" % PASSWORD)
        self.assertTrue(after.startswith(b"STAT 20\r\nHEAD\r\n"), after[:40])
        self.assertIn(b"STAT 20\r\n", before)
        self.assertEqual(after.count(b"STAT "), 21)
        self.assertNoPassword(shown)

    def test_an_article_still_refused_after_the_login_is_left_out_and_the_listing_goes_on(self):
        server = self.serve(login_server(articles=10, refuse_from=5, still_refused={7}))
        terminal = self.start()
        self.assertEqual(self.answer(terminal, b"logon 127.0.0.1\n"), b"200 news ready\r\n>")
        self.assertEqual(self.answer(terminal, b"group g\n"), b"211 10 1 10 g\r\ng>")
        # Article 7, refused again after the login, is not shown, and no
        # question comes.
        self.assertEqual(self.log_in(terminal, b"titles\n", b"1  s1\r\n2  s2\r\n3  s3\r\n4  s4\r\n" + NEED_LOGIN),
                         "\r\n281 Ok\r\nログインしました\r\n5  s5\r\n6  s6\r\n8  s8\r\n9  s9\r\n10  s10\r\ng>".encode())
        terminal.type(b"exit\n")
        shown = terminal.finish()
        self.assertEqual(shown.count(USER_PROMPT), 1)
        wire = server.received()
        _, logged_in, after = wire.partition(b"AUTHINFO USER alice\r\nAUTHINFO PASS %s\r\n" % PASSWORD)
        self.assertTrue(logged_in, wire[-400:])
        self.assertEqual(re.findall(rb"STAT (\d+)\r\n", after), [b"%d" % n for n in range(5, 11)])
        self.assertNotIn(b"AUTHINFO", after)


CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")


@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class AtTheWindowsConsole(LoginTestCase):
    def test_the_password_is_typed_unseen_at_the_console(self):
        server = self.serve(login_server())
        # Typed ahead, all of it: the console shows keys only as they are
        # read, so the password, read with echo off, is never shown.
        typed = "logon 127.0.0.1\ngroup g\ny\nalice\n%s\nexit\n" % PASSWORD.decode()
        self.write("input.txt", typed.encode())
        subprocess.run([WINE, CONSOLE_SCREEN, "--type", "screen.txt", "input.txt", BINARY], cwd=self.workdir,
                       timeout=120, check=True)
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            rows = f.read().rstrip("\n").split("\n")[1:]
        self.assertEqual(rows, ["Tessavar 02", ">logon 127.0.0.1", "200 news ready", ">group g",
                                "480 Authentication required", "注意: パスワードは暗号化されずに送られます",
                                "続けますか (y/n): y", "ユーザー名: alice", "パスワード:", "281 Ok", "ログインしました",
                                "211 0 1 0 g", "g>exit"])
        self.assertEqual(server.received(), b"GROUP g\r\nAUTHINFO USER alice\r\nAUTHINFO PASS %s\r\nGROUP g\r\n"
                         b"QUIT\r\n" % PASSWORD)


if __name__ == "__main__":
    unittest.main()
