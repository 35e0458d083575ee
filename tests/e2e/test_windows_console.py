"""The Windows build in a real console under Wine: what the screen shows is
the Japanese text of the Shift_JIS bytes the reader printed. A helper program
(tests/e2e/windows/console_screen.cpp) runs tessavar.exe in a console of its
own and reads the screen back; the same session run through a pipe gives the
bytes to compare with."""

import os
import subprocess
import unittest

from harness import BINARY, WINE, TessavarTestCase, sjis

# tests/e2e/windows/console_screen.cpp, built for Windows.
CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")

# Second bytes 0x5C (the backslash of ASCII) in 表 (95 5C), ソ (83 5C),
# 能 (94 5C) and 予 (97 5C).
GROUP = sjis("表示")
SUBJECT = sjis("ソフトの能力と予定")
BODY = sjis("本文の一行目です。") + b"\r\n" + sjis("表と予定") + b"\r\n"


def respond(request):
    if request is None:
        return b"200 " + sjis("ニュースサーバー準備完了") + b"\r\n"
    word = request.split(b" ", 1)[0].strip()
    if word == b"GROUP":
        return b"211 1 1 1 " + GROUP + b"\r\n"
    if word == b"STAT":
        return b"223 1 <m> ok\r\n"
    if word == b"HEAD":
        return b"221 1 <m>\r\nSubject: " + SUBJECT + b"\r\n.\r\n"
    if word == b"ARTICLE":
        return b"220 1 <m>\r\nSubject: " + SUBJECT + b"\r\n\r\n" + BODY + b".\r\n"
    return b"205 " + sjis("さようなら") + b".\r\n"


@unittest.skipUnless(WINE and CONSOLE_SCREEN, "for the Windows build, under Wine with the console helper")
class WindowsConsole(TessavarTestCase):
    def run_in_console(self, stdin: bytes):
        """The code pages line and the rows of the screen after the run."""
        self.write("input.txt", stdin)
        subprocess.run([WINE, CONSOLE_SCREEN, "screen.txt", "input.txt", BINARY],
                       cwd=self.workdir, timeout=60, check=True)
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            code_pages, *rows = f.read().split("\n")
        return code_pages, rows[:-1]

    def test_the_screen_shows_the_text_of_what_the_reader_printed(self):
        stdin = b"help\nbogus\nlogon 127.0.0.1\ngroup " + GROUP + b"\ntitle 1\narticle 1\nexit\n"
        self.serve(respond, respond)
        printed = self.run_tessavar(stdin).stdout
        code_pages, rows = self.run_in_console(stdin)

        self.assertEqual(code_pages, "932 932 932 932", "console output and input, ANSI and OEM code pages")
        # Wine's console gives every character one cell; tabs stop every
        # eight cells.
        expected = [line.rstrip("\r").expandtabs(8).rstrip(" ") for line in printed.decode("cp932").split("\n")]
        self.assertEqual(rows, expected)
        # The comparison means something only if the Japanese text is there.
        for text in ("Tessavarコマンド一覧", "無効なコマンド", "ソフトの能力と予定", "表と予定", "表示>"):
            self.assertTrue(any(text in row for row in rows), text)

