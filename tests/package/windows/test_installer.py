"""The Windows packages: the ZIP's contents, and the installer under Wine: a
silent install for the whole machine, the installed reader and its Start-menu
entry against the scripted server, and a silent uninstall that leaves nothing
of it behind.

scripts/test-steps/55-windows-package.sh runs this in a network namespace of
its own, with WINEPREFIX set to a fresh prefix."""

import os
import re
import subprocess
import sys
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

import harness  # noqa: E402
from test_group_list import BYE, GREETING, LIST_REPLY, LISTED, LOG_STARTED  # noqa: E402

WINESERVER = os.environ.get("TESSAVAR_WINESERVER", "")
ZIP = os.environ.get("TESSAVAR_ZIP", "")
INSTALLER = os.environ.get("TESSAVAR_INSTALLER", "")
# tests/package/windows/run_shortcut.cpp, built for Windows.
RUN_SHORTCUT = os.environ.get("TESSAVAR_RUN_SHORTCUT", "")

INSTALL_DIR = "C:\\Program Files\\Tessavar"
INSTALLED_EXE = INSTALL_DIR + "\\tessavar.exe"
START_MENU_DIR = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tessavar"
SHORTCUT = START_MENU_DIR + "\\Tessavar.lnk"
SHORTCUT_ARGUMENTS = '/k "chcp 932 >nul & cd /d "%USERPROFILE%" & "' + INSTALLED_EXE + '""'
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessavar"
VENDOR_KEY = "HKLM\\Software\\Tessavar"
# The one thing an uninstall may leave: NSIS uninstallers run from a copy in
# the user's temporary folder, which Windows deletes when it next starts;
# Wine's restart deletes the file but keeps its (empty) folder. That Temp
# folder is users/NAME/Temp in Wine 8, users/NAME/AppData/Local/Temp in
# Wine 10, as on Windows.
UNINSTALLER_COPY = re.compile(r"users/[^/]+/(AppData/Local/)?Temp/~nsu[0-9A-Za-z]*\.tmp")


def windows_text(source: str) -> bytes:
    """A text of the tree as the packages carry it: Shift_JIS, CR LF."""
    with open(os.path.join(SOURCE, source), encoding="utf-8") as f:
        return f.read().encode("cp932").replace(b"\n", b"\r\n")


def unix_path(windows_path: str) -> str:
    """Where a path on drive C: of the prefix lies on this machine."""
    drive, rest = windows_path.split(":\\", 1)
    assert drive == "C", windows_path
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *[part for part in rest.split("\\") if part])


def read(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def registry_values(listing: bytes) -> dict:
    """The values of one key as `reg query` lists them: name to (type, data)."""
    values = {}
    for line in listing.decode("ascii").splitlines():
        match = re.fullmatch(r"    (.+?)    (REG_\w+)    (.*)", line)
        if match:
            values[match.group(1)] = (match.group(2), match.group(3))
    return values


class Zip(unittest.TestCase):
    def test_one_folder_with_the_program_readme_and_licence(self):
        folder = os.path.basename(ZIP)[: -len(".zip")]
        with zipfile.ZipFile(ZIP) as archive:
            self.assertEqual(
                sorted(archive.namelist()),
                [folder + "/LICENSE.txt", folder + "/readme.txt", folder + "/tessavar.exe"],
            )
            readme = archive.read(folder + "/readme.txt")
            self.assertEqual(readme, windows_text("docs/readme-ja.txt"))
            # Notepad takes a text that reads as UTF-8 for UTF-8; this one
            # must not, or it would show the Shift_JIS bytes as mojibake.
            with self.assertRaises(UnicodeDecodeError):
                readme.decode("utf-8")
            self.assertEqual(archive.read(folder + "/LICENSE.txt"), windows_text("LICENSE"))
            self.assertEqual(archive.read(folder + "/tessavar.exe")[:2], b"MZ")


class InstallerUnderWine(harness.TessavarTestCase):
    """One test: each step works on what the one before left."""

    def wine(self, *args, stdin=b"") -> subprocess.CompletedProcess:
        return subprocess.run([harness.WINE, *args], input=stdin, capture_output=True, timeout=120)

    def settle(self):
        """Waits until every Windows process has ended, an uninstaller that
        goes on from its temporary copy included."""
        subprocess.run([WINESERVER, "-w"], timeout=120, check=True)

    def snapshot(self):
        """Every file and folder of drive C:, and every value of the
        machine's and the user's software keys."""
        drive_c = unix_path("C:\\")
        paths = set()
        for folder, folders, files in os.walk(drive_c):
            paths.update(os.path.relpath(os.path.join(folder, name), drive_c) for name in folders + files)
        registry = {}
        for key in ["HKLM\\Software", "HKCU\\Software"]:
            listing = self.wine("reg", "query", key, "/s")
            self.assertEqual(listing.returncode, 0, key)
            registry[key] = listing.stdout
        return paths, registry

    def test_silent_install_use_and_clean_uninstall(self):
        self.settle()
        files_before, registry_before = self.snapshot()

        # Installed twice, as an update goes over an installation: what
        # follows must find one installation that one uninstall removes.
        for _ in range(2):
            installed = self.wine(INSTALLER, "/S")
            self.settle()
            self.assertEqual(installed.returncode, 0, installed.stderr)
        self.check_installed_files()
        uninstall_string = self.check_registry()
        self.check_installed_reader_against_server()
        self.check_shortcut_opens_reader_in_users_folder()

        # As Windows' list of programs does: run the UninstallString.
        self.assertRegex(uninstall_string, r'^"[^"]+"$')
        uninstalled = self.wine(uninstall_string[1:-1], "/S")
        self.settle()
        self.assertEqual(uninstalled.returncode, 0, uninstalled.stderr)
        self.assertEqual(self.wine("wineboot", "--restart").returncode, 0)
        self.settle()

        for key in [UNINSTALL_KEY, VENDOR_KEY]:
            self.assertEqual(self.wine("reg", "query", key).returncode, 1, key + " is left")
        for path in [INSTALL_DIR, START_MENU_DIR]:
            self.assertFalse(os.path.exists(unix_path(path)), path + " is left")
        files_after, registry_after = self.snapshot()
        self.assertEqual(files_before - files_after, set())
        for path in files_after - files_before:
            self.assertTrue(UNINSTALLER_COPY.fullmatch(path), path + " is left")
            self.assertEqual(os.listdir(os.path.join(unix_path("C:\\"), path)), [], path)
        self.assertEqual(registry_after, registry_before)

    def check_installed_files(self):
        self.assertEqual(
            sorted(os.listdir(unix_path(INSTALL_DIR))), ["LICENSE.txt", "Uninstall.exe", "readme.txt", "tessavar.exe"]
        )
        self.assertEqual(read(unix_path(INSTALL_DIR + "\\readme.txt")), windows_text("docs/readme-ja.txt"))
        self.assertEqual(read(unix_path(INSTALL_DIR + "\\LICENSE.txt")), windows_text("LICENSE"))
        # Both packages carry the same program.
        with zipfile.ZipFile(ZIP) as archive:
            (zipped_exe,) = [name for name in archive.namelist() if name.endswith("/tessavar.exe")]
            self.assertEqual(read(unix_path(INSTALLED_EXE)), archive.read(zipped_exe))
        self.assertEqual(sorted(os.listdir(unix_path(START_MENU_DIR))), ["Tessavar.lnk", "Uninstall.lnk"])

    def check_registry(self) -> str:
        """The uninstaller's entry, which Windows' list of programs reads;
        gives its UninstallString."""
        query = self.wine("reg", "query", UNINSTALL_KEY)
        self.assertEqual(query.returncode, 0, UNINSTALL_KEY)
        values = registry_values(query.stdout)
        self.assertEqual(values["DisplayName"], ("REG_SZ", "Tessavar"))
        version = re.fullmatch(r"tessavar-(.+)-win64\.exe", os.path.basename(INSTALLER)).group(1)
        self.assertEqual(values["DisplayVersion"], ("REG_SZ", version))
        self.assertEqual(values["DisplayIcon"], ("REG_SZ", INSTALLED_EXE))
        self.assertEqual(values["UninstallString"], ("REG_SZ", '"' + INSTALL_DIR + '\\Uninstall.exe"'))
        where = registry_values(self.wine("reg", "query", VENDOR_KEY + "\\Tessavar").stdout)
        self.assertEqual(where["(Default)"], ("REG_SZ", INSTALL_DIR))
        return values["UninstallString"][1]

    def check_installed_reader_against_server(self):
        harness.BINARY = unix_path(INSTALLED_EXE)
        server = self.serve([GREETING, LIST_REPLY, BYE])
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\nlist\n")
        self.assertConsole(result, b">" + LOG_STARTED + b">200 news ready\n>" + LISTED + b">")
        log = b">logon 127.0.0.1\r\n200 news ready\r\n>list\r\n" + LISTED.replace(b"\n", b"\r\n")
        self.assertEqual(result.file("t.log"), log)
        self.assertEqual(server.received(), b"LIST\r\nQUIT\r\n")
        server.close()

    def check_shortcut_opens_reader_in_users_folder(self):
        shown = self.wine(RUN_SHORTCUT, "show", SHORTCUT)
        self.assertEqual(shown.returncode, 0, shown.stdout)
        target, arguments, _ = shown.stdout.decode("utf-8").split("\n", 2)
        self.assertEqual(target.lower(), "c:\\windows\\system32\\cmd.exe")
        self.assertEqual(arguments, SHORTCUT_ARGUMENTS)
        profile = self.wine("cmd.exe", "/c", "echo %USERPROFILE%").stdout.strip()
        self.assertRegex(profile, rb"^C:\\users\\[^\\]+$")
        # The reader runs in the console that cmd.exe keeps open: once it has
        # ended with its input, cmd.exe shows its prompt in the user's folder
        # and ends too.
        server = self.serve([GREETING, LIST_REPLY, BYE])
        opened = self.wine(RUN_SHORTCUT, "run", SHORTCUT, stdin=b"logon 127.0.0.1\nlist\n")
        self.assertEqual((opened.returncode, opened.stderr), (0, b""))
        reader = (b"Tessavar 02\n>200 news ready\n>" + LISTED + b">").replace(b"\n", b"\r\n")
        self.assertEqual(opened.stdout, reader + b"\r\n" + profile + b">")
        self.assertEqual(server.received(), b"LIST\r\nQUIT\r\n")
