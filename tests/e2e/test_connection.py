"""logon and quit with the real binary against a scripted server: the
greeting, the quit reply, a refused or dropped connection."""

import os
import unittest

from harness import (BYE, CLOSE, CONNECTION_CLOSED, GREETING, RECONNECT_REFUSED, RECONNECTED, WINE, TessavarTestCase,
                     read_output, sjis)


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
                server = self.serve([greeting, BYE])
                result = self.run_tessavar(b"logon 127.0.0.1\n")
                self.assertConsole(result, b">" + status + b"\n>")
                # Connected, the end of the input quits.
                self.assertEqual(server.received(), b"" if status == b"Logon Error!" else b"QUIT\r\n")
                self.servers.pop().close()

    def test_a_host_name_that_resolves(self):
        server = self.serve([b"200 hello\r\n", BYE])
        result = self.run_tessavar(b"logon localhost\nquit\n")
        self.assertConsole(result, b">200 hello\n>205 bye\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")

    def test_the_server_sees_the_close_at_once(self):
        # After a refused greeting and after quit, while the reader waits for
        # its next command, not only when the program ends.
        cases = [
            ("a refused greeting", [b"400 busy\r\n"], b"logon 127.0.0.1\n", b"Logon Error!", b""),
            ("quit", [GREETING, BYE], b"logon 127.0.0.1\nquit\n", b"205 bye", b"QUIT\r\n"),
        ]
        for what, replies, typed, shown, received in cases:
            with self.subTest(what):
                server = self.serve(replies)
                with self.running_tessavar() as proc:
                    proc.stdin.write(typed)
                    proc.stdin.flush()
                    read_output(proc.stdout, shown)
                    self.assertEqual(server.received(timeout=5), received)
                    self.assertIsNone(proc.poll())
                self.servers.pop().close()

    def test_a_status_beginning_with_1_or_3_is_a_refusal(self):
        # Success is a first byte "2"; 1xx and 3xx are no success, for the
        # greeting and for every reply that is judged.
        cases = []
        for code in (b"1", b"3"):
            cases += [
                ([code + b"00 info\r\n"], b"logon 127.0.0.1\n", b">Logon Error!\n>", b""),
                ([GREETING, code + b"15 x\r\n", BYE], b"logon 127.0.0.1\nlist\nquit\n",
                 b">200 news ready\n>" + code + b"15 x\r\n\n>205 bye\n>", b"LIST\r\nQUIT\r\n"),
                ([GREETING, code + b"23 x\r\n", BYE], b"logon 127.0.0.1\ntitle 5\nquit\n",
                 b">200 news ready\n>" + code + b"23 x\n>205 bye\n>", b"STAT 5\r\nQUIT\r\n"),
                ([GREETING, code + b"20 x\r\n", BYE], b"logon 127.0.0.1\narticle 5\nquit\n",
                 b">200 news ready\n>" + code + b"20 x\n>205 bye\n>", b"ARTICLE 5\r\nQUIT\r\n"),
            ]
        for replies, typed, shown, received in cases:
            with self.subTest(replies=replies, typed=typed):
                server = self.serve(replies)
                # A reply taken for success would have the reader wait for
                # a block that never comes.
                self.assertConsole(self.run_tessavar(typed, timeout=10), shown)
                self.assertEqual(server.received(), received)
                self.servers.pop().close()

    @unittest.skipIf(WINE, "Windows has no limit of open descriptors for a leak to reach")
    def test_failed_logons_release_their_sockets(self):
        # 1,100 logons that fail, more than the reader may have files open,
        # and then one to a live server that works: a failed connect (nothing
        # listens at 127.0.0.2) and a refused greeting each close their
        # socket.
        failures = 1100
        cases = [
            ("connect", [], b"logon 127.0.0.2\n", b">Connect Error!\n"),
            ("greeting", [[b"400 busy\r\n"]] * failures, b"logon 127.0.0.1\n", b">Logon Error!\n"),
        ]
        for what, refusing, typed, shown in cases:
            with self.subTest(what):
                server = self.serve(*refusing, [b"200 at last\r\n", BYE])
                result = self.run_tessavar(typed * failures + b"logon 127.0.0.1\nquit\n", timeout=60,
                                           open_files=1024)
                self.assertConsole(result, shown * failures + b">200 at last\n>205 bye\n>")
                self.assertEqual(server.received(len(refusing)), b"QUIT\r\n")
                self.servers.pop().close()

    def test_connected_logon_twice_and_quit(self):
        server = self.serve([b"200 hello\r\n", b"205 closing connection. Goodbye.\r\n"])
        result = self.run_tessavar(b"logon 127.0.0.1\nlogon 127.0.0.1\nquit\nquit\n")
        self.assertConsole(result, b">200 hello\n>200 hello\n>205 closing connection\n>205 closing connection\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")

    def test_quit_reply_without_period_is_read_to_the_close(self):
        server = self.serve([b"200 hello\r\n", [b"205 bye\r\n", CLOSE]])
        result = self.run_tessavar(b"logon 127.0.0.1\nquit\n")
        self.assertConsole(result, b">200 hello\n>205 bye\r\n\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")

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

    def test_logon_without_quit_after_a_refused_reconnection(self):
        server = self.serve([b"200 hello\r\n", CLOSE], [CLOSE], [b"200 again\r\n", BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\nlist\nlogon 127.0.0.1\nquit\n")
        # LIST meets the closed connection, and the reconnection is refused:
        # the reader is not connected, and logon works at once.
        self.assertConsole(result, b">200 hello\n>" + RECONNECT_REFUSED + b"\r\n\n>200 again\n>205 bye\n>")
        self.assertEqual((server.received(0), server.received(2)), (b"LIST\r\n", b"QUIT\r\n"))

    def test_a_connection_closed_after_group_comes_back_with_its_group(self):
        article = b"220 1 <a>\r\nbody\r\n.\r\n"
        for what, first, said in [
            ("a close", [GREETING, b"211 3 1 3 g\r\n", CLOSE], RECONNECTED),
            ("400 and a close", [GREETING, b"211 3 1 3 g\r\n", [b"400 Idle timeout.\r\n", CLOSE]],
             CONNECTION_CLOSED + sjis("サーバーの応答: ") + b"400 Idle timeout.\n" + sjis("再接続しました") + b"\n"),
        ]:
            with self.subTest(what):
                server = self.serve(first, [b"200 again\r\n", b"211 3 1 3 g\r\n", article, BYE])
                result = self.run_tessavar(b"logon 127.0.0.1\ngroup g\narticle 1\n")
                self.assertConsole(result, b">200 news ready\n>211 3 1 3 g\ng>" + said + b"body\r\n.\r\n\ng>")
                self.assertEqual(server.received(1), b"GROUP g\r\nARTICLE 1\r\nQUIT\r\n")
                self.servers.pop().close()

    def test_a_silent_server_times_out_after_tessavar_timeout(self):
        head = b"221 1 <a>\r\nSubject: hi\r\n.\r\n"
        server = self.serve([GREETING, b"211 3 1 3 g\r\n"],
                            [b"200 again\r\n", b"211 3 1 3 g\r\n", b"223 1 <a>\r\n", head, BYE])
        os.environ["TESSAVAR_TIMEOUT"] = "1"
        try:
            result = self.run_tessavar(b"logon 127.0.0.1\ngroup g\ntitle 1\n")
        finally:
            del os.environ["TESSAVAR_TIMEOUT"]
        timed_out = sjis("サーバーからの応答がないため接続を切りました") + b"\n" + sjis("再接続しました") + b"\n"
        self.assertConsole(result, b">200 news ready\n>211 3 1 3 g\ng>" + timed_out + b" hi\ng>")
        self.assertEqual(server.received(0), b"GROUP g\r\nSTAT 1\r\n")
        self.assertEqual(server.received(1), b"GROUP g\r\nSTAT 1\r\nHEAD\r\nQUIT\r\n")
