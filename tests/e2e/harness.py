"""Shared pieces of the end-to-end tests: a scripted NNTP server on port 119
that records every byte it receives, a runner for the real binary, and the
texts that many tests expect."""

import contextlib
import os
import re
import resource
import select
import socket
import ssl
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


# What the scripted servers of most tests say.
GREETING = b"200 news ready\r\n"
BYE = b"205 bye.\r\n"
# What a server that does not know a command answers.
UNKNOWN_COMMAND = b"500 What?\r\n"

# What the program prints when the server ends the connection, and when the
# reconnection then works, or fails at its logon.
CONNECTION_CLOSED = sjis("サーバーとの接続が切れました") + b"\n"
RECONNECTED = CONNECTION_CLOSED + sjis("再接続しました") + b"\n"
RECONNECT_REFUSED = CONNECTION_CLOSED + sjis("再接続できませんでした。logonで接続し直してください: ") + b"Logon Error!\n"

# What the program prints for an invalid command and for `help`.
INVALID = sjis("無効なコマンド") + b"\n"
# The line after it at a terminal in the reading view.
INVALID_HINT = sjis("help でコマンドの一覧を表示します") + b"\n"
HELP = b"".join(
    sjis(line) + b"\n"
    for line in [
        "Tessavarコマンド一覧",
        "",
        "logon\tアドレス\tNNTPサーバーに接続",
        "list\tニュースグループリストを表示",
        "search \tキーワード\tキーワードでニュースグループを検索",
        "group\tグループ\tニュースグループを選択",
        "titles\tニュースグループ内記事のタイトル一覧",
        "titles\t番号\tニュースグループ内記事のタイトル一覧（指定番号以降）",
        "title\t番号\tニュースグループ内の指定番号記事のタイトル表示",
        "searchtitle\tキーワード\tキーワードで記事タイトルを検索",
        "article\t番号\t指定番号の記事を表示",
        "quit\tサーバーとの接続を切る",
        "log\tファイル名\tファイル名でログ取得",
        "script\tファイル名\tスクリプトファイルを実行",
        "exit\tプログラム終了",
        "post\tグループ\tニュースグループに記事を投稿（省略時は選択中のグループ）",
        "followup\t番号\t指定番号の記事にフォローアップ",
        "article\t<メッセージID>\tメッセージIDの記事を表示",
        "next\t次の未読記事を表示",
        "new\tニュースグループ内の未読記事のタイトル一覧",
        "catchup\tニュースグループ内の記事をすべて既読にする",
        "subscribe\tグループ\tニュースグループを購読",
        "unsubscribe\tグループ\tニュースグループの購読をやめる",
        "groups\t購読中のニュースグループと未読記事数を表示",
        "thread\t番号\t指定番号の記事のスレッドを表示",
    ]
)


def log_started(name: bytes) -> bytes:
    """The console line of a `log` command that opened `name`."""
    return sjis("ログファイル:") + name + sjis("記録開始") + b"\n"


# The console line of `log t.log`, the log of most tests.
LOG_STARTED = log_started(b"t.log")


def _source_constant(path: str, name: str) -> int:
    """The value of `constexpr int name = N;` in the program's source file
    `path` (from the top of the source tree), so that a test and the program
    share one definition of a limit."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", path)) as f:
        match = re.search(r"constexpr int %s = (\d+);" % name, f.read())
    assert match, "%s not found in %s" % (name, path)
    return int(match.group(1))


# How deep scripts may nest.
MAX_SCRIPT_DEPTH = _source_constant("shell/script.h", "kMaxScriptDepth")


def dos(text: bytes) -> bytes:
    """Console lines without any CR, as the log stores them."""
    assert b"\r" not in text
    return text.replace(b"\n", b"\r\n")


def read_output(stream, until: bytes, timeout=30) -> bytes:
    """The reader's output from `stream` as it comes, up to the end of the
    first `until` in it (the bytes read past it included). Fails the test
    when the output ends before it or it has not come within `timeout`
    seconds, so that a reader that hangs cannot hang the suite."""
    deadline = time.monotonic() + timeout
    fd = stream.fileno()
    output = b""
    while until not in output:
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise AssertionError("no %r within %d s; the reader wrote %r" % (until, timeout, output[-200:]))
        data = os.read(fd, 65536)
        if not data:
            raise AssertionError("the output ended before %r; the reader wrote %r" % (until, output[-200:]))
        output += data
    return output


def title_listing(articles: int, subject=lambda number: b"s%d" % number, slow=False, on_stat=None):
    """A responder (see ScriptedServer) for the title listings of the group g,
    which holds the articles 1 to `articles`: the greeting, the GROUP reply,
    STAT and HEAD replies with the subject of the article that STAT selected,
    and BYE to anything else. With `slow` every STAT and HEAD reply is
    followed by a pause; `on_stat(number)` runs as each STAT arrives."""
    selected = {"article": 0}

    def respond(request):
        if request is None:
            return GREETING
        word, _, argument = request.strip().partition(b" ")
        if word == b"GROUP":
            return b"211 %d 1 %d g\r\n" % (articles, articles)
        # A server without the requests for many subjects at once, as the
        # reading view tries them: the view lists by STAT and HEAD too.
        if word.upper() in (b"CAPABILITIES", b"XHDR", b"XOVER"):
            return UNKNOWN_COMMAND
        if word == b"STAT":
            selected["article"] = int(argument)
            if on_stat is not None:
                on_stat(selected["article"])
            reply = b"223 %d <m> ok\r\n" % selected["article"]
        elif word == b"HEAD":
            number = selected["article"]
            reply = b"221 %d <m>\r\nSubject: %s\r\n.\r\n" % (number, subject(number))
        else:
            return BYE
        return [reply] if slow else reply

    return respond


def stored_name(name) -> bytes:
    """The name under which the file system holds the file that the program
    opens by `name` (its bytes, or ASCII text). POSIX keeps the bytes. On a
    Japanese Windows the bytes are a code page 932 name: Wine stores the file
    under that name's Unicode text, without the trailing spaces and periods
    that Windows drops. With command_line_argument, the one place where a
    case means something else on Windows."""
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
        self.handshake_failed = False  # TLS servers: the client's handshake did not complete
        self.close_notify = False  # TLS servers: the client ended the stream with close_notify


class ScriptedServer:
    """Plays a greeting, then one reply per request line, on one connection
    per entry of `sessions`. An entry is a list of replies or a function (see
    _respond). A reply is bytes, CLOSE, or a list of bytes sent with a pause
    between them that may end with CLOSE. When the replies of a list are used
    up, the server reads until the client closes. With `tls` (a server
    ssl.SSLContext) every connection speaks TLS from the first byte. A
    `host` with a colon is an IPv6 address, on which alone it listens; port
    0 takes a free port, which `port` then holds."""

    def __init__(self, *sessions, host="127.0.0.1", port=119, tls=None):
        self._tls = tls
        self._scripts = list(sessions)
        self.sessions = []
        self._accepted = threading.Condition()
        ipv6 = ":" in host
        self._listener = socket.socket(socket.AF_INET6 if ipv6 else socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if ipv6:
            self._listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        self._listener.bind((host, port))
        self.port = self._listener.getsockname()[1]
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
            with self._accepted:
                self.sessions.append(session)
                self._accepted.notify_all()
            if self._tls is not None:
                try:
                    conn.settimeout(30)
                    # An end without close_notify raises, so that it is told from one
                    # with it.
                    conn = self._tls.wrap_socket(conn, server_side=True, suppress_ragged_eofs=False)
                except (ssl.SSLError, OSError):
                    session.handshake_failed = True
                    conn.close()
                    session.done.set()
                    continue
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
        then READ_TO_END. CAPABILITIES, which the reader asks for in its
        reading view only, gets the 500 of a server that does not know it
        and takes none of the list: a list plays a server of RFC 977's time.
        The request is recorded like any other."""
        replies = iter(script)

        def respond(request):
            if request is not None and request.strip().upper() == b"CAPABILITIES":
                return UNKNOWN_COMMAND
            return next(replies, READ_TO_END)

        return respond

    @staticmethod
    def _receive(conn, session) -> bytes:
        """The client's next bytes, recorded; empty once it has closed."""
        try:
            data = conn.recv(65536)
        except ssl.SSLError:  # a TLS stream that ended without close_notify, or broke
            return b""
        if not data and isinstance(conn, ssl.SSLSocket):
            session.close_notify = True
        session.received += data
        return data

    def _respond(self, conn, respond, session):
        """Plays one session: respond(None) gives the greeting, respond(request
        line) the reply to each request."""
        try:
            reply = respond(None)
            pending = b""
            while reply is not CLOSE and reply is not READ_TO_END and self._send(conn, reply):
                while b"\n" not in pending:
                    data = self._receive(conn, session)
                    if not data:
                        return
                    pending += data
                request, pending = pending.split(b"\n", 1)
                reply = respond(request + b"\n")
            while reply is READ_TO_END and self._receive(conn, session):
                pass
        except OSError:
            return

    def received(self, index=0, timeout=10) -> bytes:
        """Every byte of connection `index`, once that connection has ended.
        Fails the test when it has not come and ended within `timeout`
        seconds."""
        deadline = time.monotonic() + timeout
        with self._accepted:
            came = self._accepted.wait_for(lambda: len(self.sessions) > index, timeout)
        if not came:
            raise AssertionError("connection %d never came (%d did)" % (index, len(self.sessions)))
        session = self.sessions[index]
        if not session.done.wait(max(0.0, deadline - time.monotonic())):
            raise AssertionError("connection %d still open after %d s" % (index, timeout))
        return bytes(session.received)

    def close(self):
        # Shut down first: that wakes an accept still waiting for a
        # connection that never came, which would hold the port for the
        # next test.
        try:
            self._listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._listener.close()
        self._thread.join(10)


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
        # The reader's netrc file is the working folder's "netrc", which no
        # test has unless it writes one: the user's own never counts.
        self._netrc_before = os.environ.get("NETRC")
        self.netrc_file = os.path.join(self.workdir, "netrc")
        os.environ["NETRC"] = "Z:" + self.netrc_file.replace("/", "\\") if WINE else self.netrc_file
        # Likewise the newsrc file: the working folder's "newsrc".
        self._newsrc_before = os.environ.get("NEWSRC")
        self.newsrc_file = os.path.join(self.workdir, "newsrc")
        os.environ["NEWSRC"] = "Z:" + self.newsrc_file.replace("/", "\\") if WINE else self.newsrc_file

    def tearDown(self):
        for server in self.servers:
            server.close()
        if self._netrc_before is None:
            os.environ.pop("NETRC", None)
        else:
            os.environ["NETRC"] = self._netrc_before
        if self._newsrc_before is None:
            os.environ.pop("NEWSRC", None)
        else:
            os.environ["NEWSRC"] = self._newsrc_before
        self._tmp.cleanup()

    def serve(self, *sessions, **kwargs) -> ScriptedServer:
        server = ScriptedServer(*sessions, **kwargs)
        self.servers.append(server)
        return server

    def run_with_hosts(self, stdin, hosts: bytes, **kwargs) -> Result:
        """Runs the binary with the hosts file `hosts` in place of the
        machine's, in a mount namespace of its own (the tests' user
        namespace allows it), so that the resolver knows names of the test's
        own."""
        path = os.path.join(self.workdir, "hosts")
        with open(path, "wb") as f:
            f.write(hosts)
        return self.run_tessavar(stdin, command=["unshare", "-m", "sh", "-c", 'mount --bind "$0" /etc/hosts && exec "$@"',
                                                 path, *self.command()], **kwargs)

    def write(self, name, data: bytes) -> bytes:
        """Writes the file that the program will open by `name`."""
        path = os.path.join(os.fsencode(self.workdir), stored_name(name))
        with open(path, "wb") as f:
            f.write(data)
        return path

    @staticmethod
    def command(*args) -> list:
        """The command line that runs the binary with `args`."""
        args = [command_line_argument(argument) for argument in args]
        return [WINE, BINARY, *args] if WINE else [BINARY, *args]

    def start_tessavar(self, stdin) -> subprocess.Popen:
        """Starts the binary in the working folder, its standard output a
        pipe to read with read_output; `stdin` is an open file or PIPE."""
        return subprocess.Popen(self.command(), stdin=stdin, stdout=subprocess.PIPE, cwd=self.workdir)

    @contextlib.contextmanager
    def running_tessavar(self):
        """The binary running in the working folder for the block, with
        pipes for its standard input and output (read_output reads it). At
        the end its input is closed, and it must end by itself, with 0."""
        proc = self.start_tessavar(subprocess.PIPE)
        try:
            yield proc
        finally:
            proc.stdin.close()
            proc.stdout.close()
            self.assertEqual(proc.wait(timeout=30), 0)

    def run_tessavar_reading(self, name: str, *args, timeout=30) -> Result:
        """Runs the binary with `args`, its standard input the file `name` of
        the working folder, as a shell's redirection gives it. Under Wine the
        redirection is cmd's: a Unix descriptor that Wine hands on is a handle
        that some Windows calls cannot look into, unlike a file that Windows
        opened."""
        if not WINE:
            with open(os.path.join(self.workdir, name), "rb") as stdin:
                return self.run_tessavar(stdin, *args, timeout=timeout)
        program = "Z:" + os.path.abspath(BINARY).replace("/", "\\")
        # Without quotes: Wine would pass them on escaped, which cmd does not
        # take; the paths of the tests have no spaces.
        line = " ".join([program, *args, "<", name])
        return self.run_tessavar(subprocess.DEVNULL, timeout=timeout, command=[WINE, "cmd", "/c", line])

    def run_tessavar(self, stdin, *args, timeout=30, command=None, open_files=None) -> Result:
        """Runs the binary with `args`, its standard input the bytes `stdin`
        through a pipe, or the open file `stdin`. It must end by itself
        within `timeout` seconds, with 0. `command` replaces the command
        line; with `open_files` the reader may have at most that many files
        open at once, so that a descriptor it leaks shows."""
        feed = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
        if open_files is not None:
            feed["preexec_fn"] = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        try:
            proc = subprocess.run(
                command or self.command(*args),
                stdout=subprocess.PIPE,
                cwd=self.workdir,
                timeout=timeout,
                **feed,
            )
        except subprocess.TimeoutExpired as expired:
            output = expired.stdout or b""
            raise AssertionError("the reader did not end within %d s; it wrote %r" % (timeout, output[-300:])) from None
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
