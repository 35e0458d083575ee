"""The Esc key of the Windows build under Wine: a helper program holds the key
down through Windows' input queue while a title listing runs. (The Linux
build's Esc is tested in a real terminal by test_escape_key.py.)

The key goes down before the reader's first poll. Wine 8 keeps a poll's
answer "up" for 50 ms and gives it to the polls in that time, so a key
pressed soon after an earlier poll could still read as up; with no earlier
poll, the helper's report that the key is down is the one event to wait
for."""

import os
import select
import subprocess
import unittest

from harness import WINE, TessavarTestCase, log_started, title_listing

# These tests are of the bytes as received at a console; the reading view,
# on at a console by default, has tests of its own.
os.environ["TESSAVAR_VIEW"] = "off"

# tests/e2e/windows/press_escape.cpp, built for Windows.
PRESS_ESCAPE = os.environ.get("TESSAVAR_PRESS_ESCAPE", "")


class HeldKey:
    """The Esc key held down by the helper until release()."""

    def __init__(self):
        self._proc = subprocess.Popen([WINE, PRESS_ESCAPE], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        ready, _, _ = select.select([self._proc.stdout], [], [], 30)
        # The helper's own console output is in text mode too.
        if not ready or self._proc.stdout.readline() != b"down\r\n":
            self.kill()
            raise AssertionError("the helper did not hold the Esc key down")

    def release(self) -> int:
        self._proc.stdin.close()
        return self._proc.wait(timeout=30)

    def kill(self):
        if self._proc.poll() is None:
            self._proc.kill()
            self._proc.wait(timeout=30)


@unittest.skipUnless(WINE and PRESS_ESCAPE, "for the Windows build, under Wine with the key helper")
class WindowsEscapeKey(TessavarTestCase):
    def test_a_held_escape_ends_the_listing_after_that_article_and_a_released_one_not(self):
        held = []
        self.addCleanup(lambda: [key.kill() for key in held])

        def on_stat(number):
            if number == 3:
                held.append(HeldKey())

        listing = title_listing(10, subject=lambda number: b"s", on_stat=on_stat)
        groups = []

        def respond(request):
            # The first listing sends the requests of the articles after 3
            # before its break, so the key is released only at the second
            # GROUP, which comes once those replies have been read: the next
            # listing starts with the key up again.
            if request is not None and request.startswith(b"GROUP"):
                groups.append(request)
                if len(groups) == 2:
                    self.assertEqual(held[0].release(), 0)
            return listing(request)

        server = self.serve(respond)
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\ngroup g\ntitles 3\ngroup g\ntitles 9\n")
        first, second = b"3  s\nbreak\n", b"9  s\n10  s\n"
        self.assertConsole(
            result,
            b">" + log_started(b"t.log") + b">200 news ready\n>211 10 1 10 g\ng>" + first + b"g>211 10 1 10 g\ng>"
            + second + b"g>",
        )
        self.assertEqual(
            result.file("t.log"),
            (b">logon 127.0.0.1\n200 news ready\n>group g\n211 10 1 10 g\ng>titles 3\n" + first
             + b"g>group g\n211 10 1 10 g\ng>titles 9\n" + second).replace(b"\n", b"\r\n"),
        )
        # The first listing asked for articles after 3 too before the break
        # (how many depends on its window), and read their replies.
        received = server.received()
        tail = b"GROUP g\r\nSTAT 9\r\nHEAD\r\nSTAT 10\r\nHEAD\r\nQUIT\r\n"
        self.assertTrue(received.endswith(tail), received)
        listed = received[: -len(tail)]
        asked = listed.count(b"STAT ")
        self.assertGreaterEqual(asked, 1)
        self.assertEqual(listed, b"GROUP g\r\n" + b"".join(b"STAT %d\r\nHEAD\r\n" % n for n in range(3, 3 + asked)))
