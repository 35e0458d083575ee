"""The installed package: `tessavar` from PATH starts and answers, its
English and Japanese man pages are where man finds them and cover every
command of the help, and it carries its licence."""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import HELP, TessavarTestCase  # noqa: E402

COMMANDS = sorted({line.split(b"\t")[0].strip() for line in HELP.split(b"\n")[2:] if line} | {b"help"})


# The manual pages: language, the path man finds, and the section headings
# of the page as man shows it.
MAN_PAGES = [
    (None, b"/usr/share/man/man1/tessavar.1.gz",
     ["COMMANDS", "THE LOG", "SCRIPTS", "THE SHIFT_JIS INTERFACE", "ENVIRONMENT"]),
    ("ja", b"/usr/share/man/ja/man1/tessavar.1.gz",
     ["名前", "書式", "説明", "コマンド", "ログ", "スクリプト", "SHIFT_JIS のインターフェース", "環境変数"]),
]


class InstalledPackage(TessavarTestCase):
    def test_the_package_owns_the_binary_its_pages_and_its_copyright(self):
        files = subprocess.run(["dpkg", "-L", "tessavar"], capture_output=True, check=True, timeout=30).stdout
        for path in [b"/usr/bin/tessavar", b"/usr/share/doc/tessavar/copyright",
                     b"/usr/share/doc/tessavar/changelog.gz"] + [where for _, where, _ in MAN_PAGES]:
            self.assertIn(path + b"\n", files)
        self.assertEqual(shutil.which("tessavar"), "/usr/bin/tessavar")
        with open("/usr/share/doc/tessavar/copyright", "rb") as f:
            self.assertIn(b"\nLicense: Expat\n Permission is hereby granted", f.read())

    def test_tessavar_from_path_shows_help_and_exits(self):
        proc = subprocess.run(["tessavar"], input=b"help\nexit\n", capture_output=True, cwd=self.workdir, timeout=30)
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertEqual(proc.stdout, b"Tessavar 02\n>" + HELP + b">")

    def test_man_finds_each_page_and_it_names_every_command(self):
        for language, path, sections in MAN_PAGES:
            with self.subTest(language=language):
                choose = ["-L", language] if language else []
                where = subprocess.run(["man"] + choose + ["-w", "tessavar"], capture_output=True, check=True,
                                       timeout=30).stdout
                self.assertEqual(where, path + b"\n")
                page = subprocess.run(["man"] + choose + ["-P", "cat", "tessavar"], capture_output=True, check=True,
                                      timeout=30, env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8")).stdout
                self.assertTrue(page.startswith(b"TESSAVAR(1)"), page[:80])
                for section in sections:
                    self.assertRegex(page, re.compile(b"^" + re.escape(section.encode()) + b"$", re.M))
                for word in COMMANDS:
                    self.assertRegex(page, re.compile(b"^ {7}" + word + b"( |$)", re.M), word)
                self.assertRegex(page, re.compile(b"^ {7}TESSAVAR_SJIS_TERMINAL$", re.M))
