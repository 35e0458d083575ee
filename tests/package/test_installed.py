"""The installed package: `tessavar` from PATH starts and answers, and its
man page is where man finds it and covers every command of the help."""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import HELP, TessavarTestCase  # noqa: E402

COMMANDS = sorted({line.split(b"\t")[0].strip() for line in HELP.split(b"\n")[2:] if line} | {b"help"})


class InstalledPackage(TessavarTestCase):
    def test_the_package_owns_the_binary_and_the_man_page(self):
        files = subprocess.run(["dpkg", "-L", "tessavar"], capture_output=True, check=True, timeout=30).stdout
        self.assertIn(b"/usr/bin/tessavar\n", files)
        self.assertIn(b"/usr/share/man/man1/tessavar.1.gz\n", files)
        self.assertEqual(shutil.which("tessavar"), "/usr/bin/tessavar")

    def test_tessavar_from_path_shows_help_and_exits(self):
        proc = subprocess.run(["tessavar"], input=b"help\nexit\n", capture_output=True, cwd=self.workdir, timeout=30)
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertEqual(proc.stdout, b"Tessavar 02\n>" + HELP + b">")

    def test_man_finds_the_page_and_it_names_every_command(self):
        where = subprocess.run(["man", "-w", "tessavar"], capture_output=True, check=True, timeout=30).stdout
        self.assertEqual(where, b"/usr/share/man/man1/tessavar.1.gz\n")
        page = subprocess.run(["man", "-P", "cat", "tessavar"], capture_output=True, check=True, timeout=30,
                              env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8")).stdout
        self.assertTrue(page.startswith(b"TESSAVAR(1)"), page[:80])
        for section in [b"COMMANDS", b"THE LOG", b"SCRIPTS", b"THE SHIFT_JIS INTERFACE"]:
            self.assertRegex(page, re.compile(b"^" + section + b"$", re.M))
        for word in COMMANDS:
            self.assertRegex(page, re.compile(b"^ {7}" + word + b"( |$)", re.M), word)
        self.assertIn(b"luit -encoding SJIS tessavar", page)
