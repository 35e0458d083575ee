"""The Esc key of the Windows build under Wine. The key counts when the
console's own input holds a press of it: typed into the reader's console
(tests/e2e/windows/console_screen.cpp) it ends a listing, and the keys typed
after it run after the listing, in order; held down through Windows' input
queue by another program (tests/e2e/windows/press_escape.cpp), which is
Esc pressed in another window, it does not. (The Linux build's Esc is tested
in a real terminal by test_escape_key.py.)

What Wine cannot show: a real keyboard, a console window that is or is not
in the foreground on a desktop, and the consoles of Windows Terminal.

The key goes down before the reader's first poll. Wine 8 keeps a poll's
answer "up" for 50 ms and gives it to the polls in that time, so a key
pressed soon after an earlier poll could still read as up; with no earlier
poll, the helper's report that the key is down is the one event to wait
for."""

import os
import select
import subprocess
import unittest

from harness import BINARY, WINE, TessavarTestCase, log_started, title_listing

# tests/e2e/windows/press_escape.cpp and console_screen.cpp, built for Windows.

# These tests are of the bytes as received at a console; the reading view,
# on at a console by default, has tests of its own.
os.environ["TESSAVAR_VIEW"] = "off"

PRESS_ESCAPE = os.environ.get("TESSAVAR_PRESS_ESCAPE", "")
CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")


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
        status = self._proc.wait(timeout=30)
        self._proc.stdout.close()
        return status

    def kill(self):
        if self._proc.poll() is None:
            self._proc.kill()
            self._proc.wait(timeout=30)


@unittest.skipUnless(WINE and PRESS_ESCAPE, "for the Windows build, under Wine with the key helper")
class WindowsEscapeKey(TessavarTestCase):
    def test_an_escape_held_in_another_window_does_not_break_the_listing(self):
        # The reader's input and output are pipes: it has no console, and
        # the key that the helper holds is another window's.
        held = []
        self.addCleanup(lambda: [key.kill() for key in held])

        def on_stat(number):
            if number == 3:
                held.append(HeldKey())

        server = self.serve(title_listing(10, subject=lambda number: b"s", on_stat=on_stat))
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\ngroup g\ntitles 3\n")
        self.assertEqual(held[0].release(), 0)
        listing = b"".join(b"%d  s\n" % n for n in range(3, 11))
        self.assertConsole(result, b">" + log_started(b"t.log") + b">200 news ready\n>211 10 1 10 g\ng>" + listing + b"g>")
        self.assertEqual(server.received(),
                         b"GROUP g\r\n" + b"".join(b"STAT %d\r\nHEAD\r\n" % n for n in range(3, 11)) + b"QUIT\r\n")


@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class EscapeTypedAtTheConsole(TessavarTestCase):
    def test_an_escape_typed_at_the_console_breaks_and_the_keys_after_it_run_in_order(self):
        # Every key is in the console's input before the reader starts: the
        # lines up to `titles` are read as lines, the Esc press is the first
        # poll's, and the line typed after it is the next prompt's.
        server = self.serve(title_listing(10))
        typed = b"logon 127.0.0.1\ngroup g\ntitles\n\x1btitle 3\nexit\n"
        self.write("input.txt", typed)
        subprocess.run([WINE, CONSOLE_SCREEN, "--type", "screen.txt", "input.txt", BINARY],
                       cwd=self.workdir, timeout=120, check=True)
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            rows = f.read().split("\n")[1:]
        self.assertEqual(rows, ["Tessavar 02", ">logon 127.0.0.1", "200 news ready", ">group g", "211 10 1 10 g",
                                "g>titles", "1  s1", "break", "g>title 3", " s3", "g>exit", "", ""])
        received = server.received()
        self.assertTrue(received.endswith(b"STAT 3\r\nHEAD\r\nQUIT\r\n"), received)
        self.assertLess(received.count(b"STAT "), 11)
