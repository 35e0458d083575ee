"""Shared pieces of the end-to-end tests: a scripted NNTP server on port 119
that records every byte it receives, and a runner for the real binary."""

import os
import socket
import subprocess
import tempfile
import threading
import time
import unittest

BINARY = os.environ.get("TESSAVAR_BINARY", "")
# Wine's loader, to run a Windows build of the binary through it.
WINE = os.environ.get("TESSAVAR_WINE", "")

CLOSE = object()  # in a reply list: close the connection instead of replying
READ_TO_END = object()  # no more replies: read what the client sends until it closes


def sjis(text: str) -> bytes:
    """The Shift_JIS bytes of a Japanese text, as the program prints it."""
    return text.encode("cp932")


def stored_name(name) -> bytes:
    """The name under which the file system holds the file that the program
    opens by `name` (its bytes, or ASCII text). POSIX keeps the bytes. On a
    Japanese Windows the bytes are a code page 932 name: Wine stores the file
    under that name's Unicode text, without the trailing spaces and periods
    that Windows drops. The one place where a case means something else on
    Windows."""
    if isinstance(name, str):
        name = name.encode("ascii")
    if not WINE:
        return name
    return os.fsencode(name.decode("cp932").rstrip(" ."))


def command_line_argument(argument):
    """What to hand Wine so that the Windows program finds `argument` (its
    bytes, or text) in its command line: Wine takes the Unicode text, which
    a Japanese Windows gives the program as code page 932 bytes."""
    if WINE and isinstance(argument, bytes):
        return os.fsencode(argument.decode("cp932"))
    return argument


class Session:
    """One accepted connection: what the server sent and received."""

    def __init__(self):
        self.received = bytearray()
        self.done = threading.Event()


class ScriptedServer:
    """Plays a greeting, then one reply per request line, on one connection
    per entry of `sessions`. An entry is a list of replies or a function (see
    _respond). A reply is bytes, CLOSE, or a list of bytes sent with a pause
    between them that may end with CLOSE. When the replies of a list are used
    up, the server reads until the client closes."""

    def __init__(self, *sessions, host="127.0.0.1", port=119):
        self._scripts = list(sessions)
        self.sessions = []
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind((host, port))
        self._listener.listen(8)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        for script in self._scripts:
            try:
                conn, _ = self._listener.accept()
            except OSError:
                return
            session = Session()
            self.sessions.append(session)
            with conn:
                respond = script if callable(script) else self._in_order(script)
                self._respond(conn, respond, session)
            session.done.set()

    @staticmethod
    def _send(conn, reply) -> bool:
        """Sends one reply; False when it ends with CLOSE."""
        if not isinstance(reply, list):
            conn.sendall(reply)
            return True
        for part in reply:
            if part is CLOSE:
                return False
            conn.sendall(part)
            time.sleep(0.05)
        return True

    @staticmethod
    def _in_order(script):
        """A list of replies as a function: the next one for each request,
        then READ_TO_END."""
        replies = iter(script)
        return lambda request: next(replies, READ_TO_END)

    def _respond(self, conn, respond, session):
        """Plays one session: respond(None) gives the greeting, respond(request
        line) the reply to each request."""
        try:
            reply = respond(None)
            pending = b""
            while reply is not CLOSE and reply is not READ_TO_END and self._send(conn, reply):
                while b"\n" not in pending:
                    data = conn.recv(65536)
                    if not data:
                        return
                    session.received += data
                    pending += data
                request, pending = pending.split(b"\n", 1)
                reply = respond(request + b"\n")
            while reply is READ_TO_END:
                data = conn.recv(65536)
                if not data:
                    return
                session.received += data
        except OSError:
            return

    def received(self, index=0) -> bytes:
        """Every byte of connection `index`, once that connection has ended."""
        deadline = time.time() + 10
        while len(self.sessions) <= index and time.time() < deadline:
            time.sleep(0.01)
        self.sessions[index].done.wait(10)
        return bytes(self.sessions[index].received)

    def close(self):
        self._listener.close()


class Result:
    def __init__(self, stdout: bytes, returncode: int, workdir: str):
        self.stdout = stdout
        self.returncode = returncode
        self.workdir = workdir

    def file(self, name) -> bytes:
        """The content of the file the program opened by `name`."""
        with open(os.path.join(os.fsencode(self.workdir), stored_name(name)), "rb") as f:
            return f.read()


class TessavarTestCase(unittest.TestCase):
    """Runs the binary in a fresh working folder, fed `stdin` bytes."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.workdir = self._tmp.name
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.close()
        self._tmp.cleanup()

    def serve(self, *sessions, **kwargs) -> ScriptedServer:
        server = ScriptedServer(*sessions, **kwargs)
        self.servers.append(server)
        return server

    def write(self, name, data: bytes) -> bytes:
        """Writes the file that the program will open by `name`."""
        path = os.path.join(os.fsencode(self.workdir), stored_name(name))
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_tessavar(self, stdin: bytes, *args, timeout=30) -> Result:
        args = [command_line_argument(argument) for argument in args]
        proc = subprocess.run(
            [WINE, BINARY, *args] if WINE else [BINARY, *args],
            input=stdin,
            stdout=subprocess.PIPE,
            cwd=self.workdir,
            timeout=timeout,
        )
        self.assertEqual(proc.returncode, 0)
        stdout = proc.stdout
        if WINE:
            # The Windows console is written in text mode: every LF the
            # program writes arrives as CR LF, a CR before it included. Undo
            # exactly that, and nothing else, so that expectations hold for
            # both builds.
            stdout = stdout.replace(b"\r\n", b"\n")
            self.assertEqual(stdout.replace(b"\n", b"\r\n"), proc.stdout, "an LF without the console's CR")
        return Result(stdout, proc.returncode, self.workdir)

    def assertConsole(self, result: Result, expected: bytes):
        """The whole console output, banner included, byte for byte."""
        self.assertEqual(result.stdout, b"Tessavar 02\n" + expected)
