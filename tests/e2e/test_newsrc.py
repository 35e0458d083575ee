"""Read marks in the newsrc file: the marks after article, next and
catchup, every other line kept as it was, the file whole after kill -9 and
SIGHUP between commands, and two readers of one file at once."""

import os
import signal
import subprocess

from harness import BYE, GREETING, WINE, TessavarTestCase, read_output

# A file as tin writes it, with odd ranges that must stay as they are.
TIN_FILE = (
    b"options -n all\n"
    b"fj.comp.lang.c: 1-3,2-5,9\n"
    b"fj.test: 1-2\n"
    b"fj.rec.games! 0\n"
    b"japan.empty:\n"
    b"fj.long: " + b",".join(b"%d" % n for n in range(1, 40000, 2)) + b"\n"
)


def news_server(last=6):
    """A server with the group fj.test of articles 1 to `last`."""

    def respond(request):
        if request is None:
            return GREETING
        word, _, argument = request.strip().partition(b" ")
        if word == b"GROUP":
            return b"211 %d 1 %d fj.test\r\n" % (last, last)
        if word == b"ARTICLE":
            number = int(argument)
            return b"220 %d <%d@x>\r\nSubject: s%d\r\n\r\nbody\r\n.\r\n" % (number, number, number)
        return BYE

    return respond


def shown(number) -> bytes:
    return b"Subject: s%d\r\n\r\nbody\r\n.\r\n\n" % number


class Newsrc(TessavarTestCase):
    def test_article_next_and_catchup_mark_and_every_other_line_stays(self):
        self.write("newsrc", TIN_FILE)
        server = self.serve(news_server(), news_server(last=50))
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup fj.test\narticle 4\nnext\nnext\n")
        self.assertConsole(
            result,
            b">200 news ready\n>211 6 1 6 fj.test\nfj.test>" + shown(4) + b"fj.test>" + shown(5)
            + b"fj.test>" + shown(6) + b"fj.test>",
        )
        self.assertEqual(
            result.file("newsrc"), TIN_FILE.replace(b"fj.test: 1-2\n", b"fj.test: 1-2,4-6\n")
        )
        self.assertEqual(server.received(), b"GROUP fj.test\r\nARTICLE 4\r\nARTICLE 5\r\nARTICLE 6\r\nQUIT\r\n")
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup fj.test\ncatchup\n")
        self.assertEqual(
            result.file("newsrc"), TIN_FILE.replace(b"fj.test: 1-2\n", b"fj.test: 1-50\n")
        )

    def test_a_bad_file_is_named_left_alone_and_the_session_goes_on(self):
        bad = b"fj.test: 1-2\nno group here\n"
        self.write("newsrc", bad)
        self.serve(news_server())
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup fj.test\narticle 3\n")
        refusal = "newsrcファイルの書式が正しくないため既読情報を使わずに続けます: ".encode("cp932")
        self.assertIn(refusal, result.stdout)
        self.assertIn(b":2\n", result.stdout)
        self.assertIn(shown(3), result.stdout)
        self.assertEqual(result.file("newsrc"), bad)

    def test_groups_sends_every_request_before_it_reads_a_reply(self):
        self.write("newsrc", b"a.one: 1-5\nb.off! 1\nc.three: 2\n")
        held = []

        def respond(request):
            # No reply to groups' requests until all of them have come: a
            # reader that waited for each reply would wait for ever.
            if request is None:
                return GREETING
            if request.startswith(b"GROUP") and not held and request != b"GROUP fj.test\r\n":
                held.append(request)
                return b""
            if held and len(held) < 3:
                held.append(request)
                if len(held) < 3:
                    return b""
                return b"211 10 1 10 a.one\r\n211 3 1 3 c.three\r\n211 6 1 6 fj.test\r\n"
            if request.startswith(b"GROUP"):
                return b"211 6 1 6 fj.test\r\n"
            return BYE

        server = self.serve(respond)
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup fj.test\ngroups\n")
        self.assertConsole(result, b">200 news ready\n>211 6 1 6 fj.test\nfj.test>a.one 5\nc.three 2\nfj.test>")
        self.assertEqual(
            server.received(),
            b"GROUP fj.test\r\nGROUP a.one\r\nGROUP c.three\r\nGROUP fj.test\r\nQUIT\r\n",
        )

    def _start(self):
        """The reader, with pipes, and what it printed up to its first prompt."""
        proc = subprocess.Popen(self.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=self.workdir)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.stdin.close)
        read_output(proc.stdout, b">")
        return proc

    @staticmethod
    def _command(proc, line: bytes, until: bytes):
        proc.stdin.write(line + b"\n")
        proc.stdin.flush()
        output = read_output(proc.stdout, until)
        # The Windows console's text mode puts a CR before every LF.
        return output.replace(b"\r\n", b"\n") if WINE else output

    def _read_articles(self, proc, *numbers):
        for number in numbers:
            output = self._command(proc, b"article %d" % number, b"fj.test>")
            self.assertIn(shown(number), output)

    def _no_new_files_left(self):
        self.assertEqual(sorted(os.listdir(self.workdir)), ["newsrc", "newsrc.lock"])

    def test_killed_between_commands_the_file_holds_every_finished_mark(self):
        self.write("newsrc", TIN_FILE)
        self.serve(news_server())
        proc = self._start()
        self._command(proc, b"logon 127.0.0.1", b">")
        self._command(proc, b"group fj.test", b"fj.test>")
        self._read_articles(proc, 3, 5)
        # The prompt after a command comes once its marks are on the disk.
        proc.kill()
        proc.wait(timeout=30)
        self.assertEqual(result_file(self, "newsrc"), TIN_FILE.replace(b"fj.test: 1-2\n", b"fj.test: 1-3,5\n"))
        self._no_new_files_left()

    def test_sighup_between_commands_leaves_the_whole_file(self):
        if WINE:
            self.skipTest("no SIGHUP for a Windows program")
        self.write("newsrc", TIN_FILE)
        self.serve(news_server())
        proc = self._start()
        self._command(proc, b"logon 127.0.0.1", b">")
        self._command(proc, b"group fj.test", b"fj.test>")
        self._read_articles(proc, 6)
        proc.send_signal(signal.SIGHUP)
        proc.wait(timeout=30)
        self.assertEqual(result_file(self, "newsrc"), TIN_FILE.replace(b"fj.test: 1-2\n", b"fj.test: 1-2,6\n"))
        self._no_new_files_left()

    def test_two_readers_at_once_keep_each_others_marks(self):
        self.write("newsrc", TIN_FILE)
        # Two servers, one for each: both readers keep their connections.
        self.serve(news_server())
        self.serve(news_server(), host="127.0.0.2")
        first = self._start()
        self._command(first, b"logon 127.0.0.1", b">")
        second = self._start()
        self._command(second, b"logon 127.0.0.2", b">")
        for proc in (first, second):
            self._command(proc, b"group fj.test", b"fj.test>")
        self._read_articles(first, 3)
        self._read_articles(second, 5)
        self.assertIn(shown(6), self._command(second, b"next", b"fj.test>"))
        self.assertIn(shown(4), self._command(first, b"next", b"fj.test>"))
        # Its save of 4 took in the other's 5 and 6: nothing is left.
        none_left = "未読記事はありません".encode("cp932") + b"\n"
        self.assertIn(none_left, self._command(first, b"next", b"fj.test>"))
        for proc in (first, second):
            self._command(proc, b"exit", b"")
            proc.wait(timeout=30)
        self.assertEqual(result_file(self, "newsrc"), TIN_FILE.replace(b"fj.test: 1-2\n", b"fj.test: 1-6\n"))


def result_file(test, name) -> bytes:
    with open(os.path.join(test.workdir, name), "rb") as f:
        return f.read()
