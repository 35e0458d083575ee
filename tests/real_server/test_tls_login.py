"""The built reader against INN with TLS and with a login, as
scripts/private-news-server serves them (inn_start_secure in
scripts/lib/inn.sh): TLS from the first byte with a good certificate and
with bad ones, reading behind a login from netrc, from the terminal and
refused; the password absent from every output. Under Wine (TESSAVAR_WINE)
the Windows build runs the same tests, its prefix trusting the test CA."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import LOG_STARTED, WINE, TessavarTestCase, sjis  # noqa: E402

HOST = os.environ.get("TESSAVAR_NEWS_SERVER", "127.0.0.1")
CA = os.environ.get("TESSAVAR_NEWS_CA", "")
LOGIN_HOST = os.environ.get("TESSAVAR_NEWS_LOGIN_SERVER", "127.0.0.3")
USER = os.environ.get("TESSAVAR_NEWS_USER", "").encode()
PASSWORD = os.environ.get("TESSAVAR_NEWS_PASSWORD", "").encode()
GROUP = b"tessavar.test"

UNKNOWN_ISSUER = sjis("TLS接続失敗: サーバー証明書の発行者が信頼されていません")
EXPIRED = sjis("TLS接続失敗: サーバー証明書の有効期限が切れています")
WRONG_NAME = sjis("TLS接続失敗: サーバー証明書の名前が接続先と一致しません")
HANDSHAKE = sjis("TLS接続失敗: ハンドシェイクに失敗しました")
IN_CLEAR = sjis("注意: パスワードは暗号化されずに送られます") + b"\n"
LOGGED_IN = sjis("ログインしました") + b"\n"
REJECTED = sjis("ログインが拒否されました") + b"\n"


class SecureServerCase(TessavarTestCase):
    @classmethod
    def setUpClass(cls):
        if not CA or not PASSWORD:
            raise AssertionError("run the suite under scripts/private-news-server, which serves TLS and the login")

    def setUp(self):
        super().setUp()
        self._saved = {k: os.environ.get(k) for k in ("SSL_CERT_FILE", "SSL_CERT_DIR")}
        # OpenSSL trusts the test CA alone; the Windows build's prefix has it
        # in its root store.
        os.environ["SSL_CERT_FILE"] = CA
        os.environ["SSL_CERT_DIR"] = os.path.join(self.workdir, "no-certificates")

    def tearDown(self):
        for k, v in self._saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        super().tearDown()

    def session(self, commands: bytes) -> bytes:
        """The console of a run of |commands|, one a line."""
        return self.run_tessavar(commands, timeout=120).stdout

    def netrc(self, login: bytes, password: bytes, host=LOGIN_HOST.encode()):
        with open(self.netrc_file, "wb") as f:
            f.write(b"machine %s login %s password %s\n" % (host, login, password))
        os.chmod(self.netrc_file, 0o600)

    def assertNoPassword(self, *outputs):
        for output in outputs:
            self.assertNotIn(PASSWORD, output)


def after_greeting(console: bytes) -> bytes:
    """The console from the line after the greeting on."""
    return console.split(b"\n", 2)[2]


class Tls(SecureServerCase):
    def test_a_session_over_tls_shows_what_the_plain_one_shows(self):
        commands = b"group %s\ntitles\narticle 1\nlist\nquit\n" % GROUP
        plain = self.session(b"logon " + HOST.encode() + b"\n" + commands)
        for address in (b"nntps://" + HOST.encode(), b"snews://localhost:563", b"nntps://localhost/"):
            with self.subTest(address=address):
                secure = self.session(b"logon " + address + b"\n" + commands)
                self.assertTrue(secure.startswith(b"Tessavar 02\n>200 "), secure[:80])
                self.assertEqual(after_greeting(secure), after_greeting(plain))

    def test_a_bad_certificate_ends_the_logon_with_its_reason_and_nothing_goes_out(self):
        cases = [(b"nntps://localhost:5631", EXPIRED), (b"nntps://localhost:5632", WRONG_NAME),
                 (b"nntps://%s:5632" % HOST.encode(), WRONG_NAME), (b"nntps://localhost:5633", UNKNOWN_ISSUER),
                 # Plain text on the TLS port's place: no handshake.
                 (b"nntps://%s:119" % HOST.encode(), HANDSHAKE)]
        for address, reason in cases:
            with self.subTest(address=address):
                console = self.session(b"logon " + address + b"\ngroup " + GROUP + b"\n")
                first, rest = console.split(b"\n>", 1)[1].split(b"\n", 1)
                self.assertEqual(first, b"Connect Error!")
                self.assertTrue(rest.startswith(reason + b" ("), rest)
                # Not connected: group refuses, and prints the status again.
                self.assertTrue(rest.endswith(b")\n>Connect Error!\n>"), rest)

    @unittest.skipIf(WINE, "the Windows build trusts its prefix's root store, which holds the test CA")
    def test_the_system_trust_store_does_not_trust_the_test_ca(self):
        del os.environ["SSL_CERT_FILE"]
        del os.environ["SSL_CERT_DIR"]
        console = self.session(b"logon nntps://localhost\n")
        self.assertTrue(console.startswith(b"Tessavar 02\n>Connect Error!\n" + UNKNOWN_ISSUER + b" ("), console)


class Login(SecureServerCase):
    def test_without_a_login_the_server_refuses_and_the_next_command_runs(self):
        console = self.session(b"logon %s\ngroup %s\nquit\n" % (LOGIN_HOST.encode(), GROUP))
        self.assertIn(b"\n>480 ", console)
        self.assertTrue(console.endswith(b">205 Bye!\r\n\n>"), console[-60:])

    def test_from_netrc_over_plain_and_over_tls(self):
        self.netrc(USER, PASSWORD)
        for address, warning in ((LOGIN_HOST.encode(), IN_CLEAR), (b"nntps://" + LOGIN_HOST.encode(), b"")):
            with self.subTest(address=address):
                result = self.run_tessavar(b"log t.log\nlogon %s\ngroup %s\nquit\n" % (address, GROUP), timeout=120)
                console = result.stdout
                self.assertTrue(console.startswith(b"Tessavar 02\n>" + LOG_STARTED + b">200 "), console[:120])
                self.assertIn(b"\n" + warning + b"281 Authentication succeeded\n" + LOGGED_IN + b">211 ", console)
                self.assertNoPassword(console, result.file("t.log"))

    def test_a_wrong_password_is_refused_and_reading_stays_closed(self):
        self.netrc(USER, b"not-" + PASSWORD)
        console = self.session(b"logon nntps://%s\ngroup %s\n" % (LOGIN_HOST.encode(), GROUP))
        self.assertIn(b"\n481 ", console)
        self.assertIn(REJECTED + b">480 ", console)
        self.assertNoPassword(console)


@unittest.skipIf(WINE, "the Windows console is driven elsewhere")
class LoginAtTheTerminal(SecureServerCase):
    def test_the_questions_at_the_terminal_log_in_and_the_group_is_selected(self):
        from terminal import Terminal
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env["LC_ALL"] = "C.UTF-8"
        terminal = Terminal(self.workdir, env)
        self.addCleanup(terminal.close)
        terminal.wait_for(b">")
        terminal.type_echoed(b"log t.log\n")
        terminal.type_echoed(b"logon nntps://%s\n" % LOGIN_HOST.encode())
        at = terminal.wait_for(b"200 ")
        terminal.type_echoed(b"group %s\n" % GROUP)
        at = terminal.wait_for("ユーザー名: ".encode(), at)
        terminal.type_echoed(USER + b"\n")
        # Typed once the question shows with echo off.
        at = terminal.answer_unseen("パスワード: ".encode(), PASSWORD + b"\n", at)
        at = terminal.wait_for("281 Authentication succeeded\r\nログインしました\r\n211 ".encode(), at)
        terminal.wait_for(GROUP + b">", at)
        terminal.type(b"quit\nexit\n")
        shown = terminal.finish()
        with open(os.path.join(self.workdir, "t.log"), "rb") as f:
            log = f.read()
        self.assertNoPassword(shown, log)


if __name__ == "__main__":
    unittest.main()
