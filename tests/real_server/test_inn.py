"""The built reader against a real news server (INN, started privately by
scripts/private-news-server or for users by scripts/local-news-server), driven through its standard input as a user
would drive it. Every expected line comes from what a second client
(nntplib, see reference.py) reads from the same server."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import TessavarTestCase, sjis  # noqa: E402
from reference import HOST, Reference  # noqa: E402

LOGON = b"logon " + HOST.encode()
SAMPLES = b"tessavar."


class Transcript:
    """The lines typed, and what the console and the log should hold."""

    def __init__(self):
        self.stdin = b""
        self.console = b""
        self.log = None  # bytes once a log is open
        self.group = b""

    def show(self, lines, article=False):
        for text in lines:
            self.console += text + b"\n"
            if self.log is not None:
                if article:  # the article's log copy loses its CR bytes
                    text = text.replace(b"\r", b"")
                self.log += text.replace(b"\n", b"\r\n") + b"\r\n"

    def type(self, line: bytes, lines=(), article=False):
        """A line typed at the prompt and what it prints."""
        self.stdin += line + b"\n"
        self.console += self.group + b">"
        if self.log is not None:
            self.log += self.group + b">" + line + b"\r\n"
        self.show(lines, article)

    def script_line(self, line: bytes, lines=(), article=False):
        """A line of a running script: shown without a prompt, then run."""
        self.show([line])
        self.show(lines, article)

    def open_log(self, name: bytes):
        """After the typed or scripted `log` line: the confirmation goes to
        the console only, and the new log starts empty."""
        self.console += sjis("ログファイル:") + name + sjis("記録開始") + b"\n"
        self.log = b""

    def end(self) -> bytes:
        """The console at the end of input: the last prompt."""
        return self.console + self.group + b">"


class RealServerCase(TessavarTestCase):
    @classmethod
    def setUpClass(cls):
        try:
            probe = Reference()
        except OSError as error:
            raise AssertionError("no news server on %s (run the suite under scripts/private-news-server): %s" % (HOST, error))
        _, cls.entries = probe.groups()
        probe.close()
        cls.samples = [name for name, _, _ in cls.entries if name.startswith(SAMPLES)]
        # Each article costs the reader and nntplib a round trip or two, so
        # the wider walks go through the smaller groups only.
        cls.small = [name for name, high, low in cls.entries if name in cls.samples and high - low < 30]

    def setUp(self):
        super().setUp()
        self.refs = []

    def tearDown(self):
        for ref in self.refs:
            ref.close()
        super().tearDown()

    def logon(self, t: Transcript, typed=True) -> Reference:
        ref = Reference()
        self.refs.append(ref)
        (t.type if typed else t.script_line)(LOGON, ref.greeting())
        t.group = b""
        return ref

    def select(self, t: Transcript, ref: Reference, name: bytes, typed=True):
        line, first, last = ref.group(name)
        (t.type if typed else t.script_line)(b"group " + name, [line])
        t.group = name
        return first, last

    def quit(self, t: Transcript, ref: Reference, typed=True) -> list:
        lines = ref.quit()
        (t.type if typed else t.script_line)(b"quit", lines)
        self.refs.remove(ref)
        t.group = b""
        return lines

    def check(self, t: Transcript, *args, log=None):
        result = self.run_tessavar(t.stdin, *args, timeout=300)
        self.assertConsole(result, t.end())
        if log is not None:
            self.assertEqual(result.file(log), t.log)
        return result


class SampleGroups(RealServerCase):
    """The server holds what the other tests need, so that none of them
    passes on an empty server."""

    def test_the_sample_groups_hold_the_cases(self):
        ref = Reference()
        self.refs.append(ref)
        counts, subjects, articles, holes = {}, [], [], []
        for name in self.samples:
            _, first, last = ref.group(name)
            accepted = [ref.subject(n) for n in range(first, last + 1)]
            counts[name] = sum(ok for ok, _ in accepted)
            if counts[name] < last - first + 1:
                holes.append(name)
            subjects += [text for ok, text in accepted if ok]
            articles += [ref.article(n) for n in range(first, last + 1)]
        self.assertIn(0, counts.values(), "an empty group")
        self.assertGreaterEqual(max(counts.values()), 100, "a group with many articles")
        self.assertTrue(holes, "a group with a hole in its numbering")
        self.assertTrue(any(sjis("日本語") in s for s in subjects), "a Shift_JIS subject")
        self.assertTrue(any(b"=?ISO-2022-JP?B?" in s for s in subjects), "an encoded word")
        self.assertIn(b"", subjects, "an article without a Subject: line")
        self.assertTrue(any(b"\r\n..\r\n" in a for a in articles), "a body line that is a single period")
        self.assertTrue(any(len(a) > 200000 for a in articles), "a long article")


class Connection(RealServerCase):
    def test_logon_list_quit_and_logon_again(self):
        t = Transcript()
        ref = self.logon(t)
        listed = ref.list()
        t.type(b"list", listed)
        t.type(LOGON, listed[:1])  # refused while connected: the last status again
        t.type(b"quit", self.quit(t, ref))  # not connected: the same text again
        self.logon(t)
        self.check(t)  # the end of input quits the second connection

    def test_search_before_and_after_list(self):
        t = Transcript()
        ref = self.logon(t)
        # The first search fetches the list itself, without showing it.
        for keyword in [SAMPLES, b"test", b"TESSAVAR", b".", b"tessavar.big ", b"no such group"]:
            t.type(b"search " + keyword, ref.search(keyword, self.entries))
        t.type(b"list", ref.list())
        t.type(b"search " + self.samples[0], ref.search(self.samples[0], self.entries))
        self.check(t)


class Titles(RealServerCase):
    def test_titles_of_every_sample_group(self):
        t = Transcript()
        ref = self.logon(t)
        for name in self.samples:
            first, last = self.select(t, ref, name)
            t.type(b"titles", ref.titles(first, last))
        self.quit(t, ref)
        self.check(t)

    def test_title_and_titles_from_a_number(self):
        t = Transcript()
        ref = self.logon(t)
        # Before any group: the server refuses STAT; titles tries -1 only.
        t.type(b"title 1", ref.title(1))
        t.type(b"titles", ref.titles(-1, -1))
        for name in self.samples:
            first, last = self.select(t, ref, name)
            for arg, number in [(b"%d" % first, first), (b"%d" % last, last), (b"%d" % (last + 1), last + 1),
                                (b"0", 0), (b"abc", 0), (b"-1", -1), (b"%dx" % first, first)]:
                t.type(b"title " + arg, ref.title(number))
            starts = [first - 5, (first + last) // 2] if name in self.small else [last - 3]
            for start in starts + [last, last + 1]:
                t.type(b"titles %d" % start, ref.titles(max(start, first), last))
        self.check(t)

    def test_searchtitle(self):
        t = Transcript()
        ref = self.logon(t)
        keywords = [sjis("日本語"), sjis("表示"), b"Re:", b"re:", b"=?ISO-2022-JP?B?", b"folded over", b"two lines",
                    b"Subject", b"no such subject"]
        for name in self.samples:
            first, last = self.select(t, ref, name)
            for keyword in keywords if name in self.small else [b"Article 1"]:
                t.type(b"searchtitle " + keyword, ref.titles(first, last, keyword))
        self.check(t)

    def test_a_group_the_server_does_not_have(self):
        t = Transcript()
        ref = self.logon(t)
        first, last = self.select(t, ref, b"tessavar.no.such.group")
        t.type(b"titles", ref.titles(first, last))
        t.type(b"article 1", [ref.article(1)], article=True)
        self.check(t)


class Articles(RealServerCase):
    def test_every_article_of_the_sample_groups(self):
        t = Transcript()
        ref = self.logon(t)
        for name in self.samples:
            first, last = self.select(t, ref, name)
            for number in range(first - 1, last + 2):
                t.type(b"article %d" % number, [ref.article(number)], article=True)
        self.quit(t, ref)
        self.check(t)


class LogAndScript(RealServerCase):
    def test_log_of_a_session(self):
        t = Transcript()
        t.type(b"log session.log")
        t.open_log(b"session.log")
        ref = self.logon(t)
        t.type(b"list", ref.list())
        name = self.samples[0]
        first, last = self.select(t, ref, name)
        t.type(b"titles", ref.titles(first, last))
        t.type(b"title %d" % last, ref.title(last))
        t.type(b"article %d" % first, [ref.article(first)], article=True)
        t.type(b"searchtitle e", ref.titles(first, last, b"e"))
        self.quit(t, ref)
        self.check(t, log="session.log")

    def test_scripts_from_the_command_line_and_the_prompt(self):
        name = self.samples[0]
        t = Transcript()
        # The start-up script: shown as its command line, then each line.
        t.console += b">script start.txt\n"
        t.script_line(b"log script.log")
        t.open_log(b"script.log")
        ref = self.logon(t, typed=False)
        first, last = self.select(t, ref, name, typed=False)
        t.script_line(b"titles %d" % (last - 2), ref.titles(max(last - 2, first), last))
        t.script_line(b"script inner.txt")
        t.script_line(b"title %d" % first, ref.title(first))
        t.script_line(b"article %d" % last, [ref.article(last)], article=True)
        # Typed at the prompt, the same inner script runs again.
        t.type(b"script inner.txt")
        t.script_line(b"title %d" % first, ref.title(first))
        t.script_line(b"article %d" % last, [ref.article(last)], article=True)
        self.quit(t, ref)
        self.write("start.txt", b"log script.log\r\n%s\r\ngroup %s\r\ntitles %d\r\n\r\nscript inner.txt\r\n"
                   % (LOGON, name, last - 2))
        self.write("inner.txt", b"title %d\narticle %d" % (first, last))
        self.check(t, "start.txt", log="script.log")


if __name__ == "__main__":
    unittest.main()
