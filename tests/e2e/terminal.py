"""The one terminal driver of the end-to-end tests: the reader on a
pseudo-terminal of its own, its controlling terminal, in a session of its
own. A thread reads everything the terminal shows as it comes, so that a
test can wait for a text with a deadline of its own and never blocks on the
terminal."""

import fcntl
import os
import struct
import subprocess
import termios
import threading
import time
import tty

from harness import BINARY


def echo_of(keys: bytes) -> bytes:
    """What a terminal in its default modes shows for typed keys: control
    keys as ^ and a letter, the end of a line as CR LF, the end-of-file key
    Ctrl-D nothing."""
    shown = bytearray()
    for key in keys:
        if key == 0x04:
            continue
        if key == 0x0A:
            shown += b"\r\n"
        elif key < 0x20:
            shown += b"^" + bytes([key + 0x40])
        else:
            shown.append(key)
    return bytes(shown)


class Terminal:
    """The reader on a pseudo-terminal. With `raw` the terminal is in raw
    mode, so that bytes pass unchanged both ways; otherwise it is in the
    modes a terminal starts in: lines edited by the terminal, keys echoed,
    Ctrl-C a signal. Standard input is the terminal too, or, with `stdin`
    given, a pipe that feeds those bytes. `env` is the reader's environment
    (this one's by default). With `argv`, that program runs on the terminal
    in place of the reader. With `size` (rows, columns) the terminal has that
    size from the start; otherwise it has none (0 by 0)."""

    def __init__(self, cwd, env=None, args=(), stdin=None, raw=False, argv=None, size=None):
        self.master, slave = os.openpty()
        if raw:
            tty.setraw(slave)
        if size is not None:
            self.resize(*size)

        def controlling_terminal():
            fcntl.ioctl(1, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(argv or [BINARY, *args], cwd=cwd, env=env, stdout=slave, stderr=slave,
                                     stdin=slave if stdin is None else subprocess.PIPE,
                                     start_new_session=True, preexec_fn=controlling_terminal)
        os.close(slave)
        if stdin is not None:
            self.proc.stdin.write(stdin)
            self.proc.stdin.close()
        self._shown = bytearray()
        self._ended = False
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:  # EIO: the reader and its terminal are gone
                data = b""
            with self._changed:
                self._shown += data
                self._ended = not data
                self._changed.notify_all()
            if not data:
                return

    @property
    def output(self) -> bytes:
        """Everything the terminal has shown so far."""
        with self._changed:
            return bytes(self._shown)

    def wait_for(self, text: bytes, start=0, timeout=120) -> int:
        """Waits until the terminal shows `text` at or after `start`; returns
        where it ends. Fails when it has not come within `timeout` seconds
        or the terminal has closed without it."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while (at := self._shown.find(text, start)) < 0:
                remaining = deadline - time.monotonic()
                if self._ended or remaining <= 0:
                    raise AssertionError(f"{text!r} never shown within {timeout} s; terminal: "
                                         f"{bytes(self._shown[-400:])!r}")
                self._changed.wait(remaining)
            return at + len(text)

    def wait_for_first(self, texts, start=0, timeout=120) -> int:
        """Waits until the terminal shows one of `texts` at or after `start`;
        returns where the first of them to be shown ends. Fails as wait_for
        does."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while not (ends := [at + len(text) for text in texts if (at := self._shown.find(text, start)) >= 0]):
                remaining = deadline - time.monotonic()
                if self._ended or remaining <= 0:
                    raise AssertionError(f"none of {texts!r} shown within {timeout} s; terminal: "
                                         f"{bytes(self._shown[-400:])!r}")
                self._changed.wait(remaining)
            return min(ends)

    def wait_for_count(self, text: bytes, count: int, timeout=120):
        """Waits until the terminal has shown `text` `count` times."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while self._shown.count(text) < count:
                remaining = deadline - time.monotonic()
                if self._ended or remaining <= 0:
                    raise AssertionError(f"{text!r} not shown {count} times within {timeout} s; "
                                         f"terminal: {bytes(self._shown[-400:])!r}")
                self._changed.wait(remaining)

    def type(self, keys: bytes):
        """Types `keys` (raw mode, or a terminal that does not echo them)."""
        os.write(self.master, keys)

    def type_echoed(self, keys: bytes) -> int:
        """Types `keys` and waits for their echo, so that the terminal holds
        them before this returns; returns where the echo ends."""
        with self._changed:
            start = len(self._shown)
        os.write(self.master, keys)
        return self.wait_for(echo_of(keys), start)

    def answer_unseen(self, prompt: bytes, keys: bytes, start=0, timeout=120) -> int:
        """Waits until the terminal shows `prompt` at or after `start` and
        echo is off, then types `keys`; returns where the prompt ends. Keys
        typed before that could be shown, or thrown away by the reader."""
        at = self.wait_for(prompt, start, timeout)
        deadline = time.monotonic() + timeout
        while self.modes()[3] & termios.ECHO:
            if time.monotonic() > deadline:
                raise AssertionError(f"echo still on {timeout} s after {prompt!r}")
            time.sleep(0.001)
        os.write(self.master, keys)
        return at

    def resize(self, rows: int, columns: int):
        """Gives the terminal a new size; the kernel sends SIGWINCH to the
        job in its foreground when the size changes."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def modes(self) -> list:
        """The terminal's modes, as termios.tcgetattr gives them."""
        return termios.tcgetattr(self.master)

    def canonical(self) -> bool:
        return bool(self.modes()[3] & termios.ICANON)

    def wait_until_reading_keys(self, timeout=20):
        """Waits until the reader has the terminal in a mode of its own,
        reading keys one by one (canonical input off)."""
        deadline = time.monotonic() + timeout
        while self.canonical():
            if time.monotonic() > deadline:
                raise AssertionError(f"the reader never read keys within {timeout} s")
            time.sleep(0.0005)

    def type_while_polled(self, keys: bytes):
        """Types `keys`, without echo, as soon as the reader's Esc poll has the
        terminal in its own mode (or after 5 s if it never does)."""
        deadline = time.monotonic() + 5
        while self.canonical() and time.monotonic() < deadline:
            time.sleep(0.0005)
        os.write(self.master, keys)

    def wait_until_waiting_for_the_server(self, shown: bytes):
        """Waits until the terminal shows `shown` and the reader, its Esc poll
        over, is blocked on its next receive: keys typed from then on reach
        the next poll, not the one before it."""
        self.wait_for(shown)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.canonical() and self._blocked_in_receive():
                return
            time.sleep(0.001)
        raise AssertionError("the reader never waited for the server within 20 s")

    def _blocked_in_receive(self) -> bool:
        with open(f"/proc/{self.proc.pid}/stat") as stat:
            if stat.read().rsplit(")", 1)[1].split()[0] != "S":
                return False
        # Where the kernel tells which call sleeps: the reader waits for its
        # socket in poll (ppoll where the C library makes it so).
        waits = {"x86_64": {"7", "271"}, "aarch64": {"73"}}.get(os.uname().machine)
        try:
            with open(f"/proc/{self.proc.pid}/syscall") as syscall:
                return waits is None or syscall.read().split()[0] in waits
        except OSError:
            return True

    def blocked_signals(self) -> str:
        with open(f"/proc/{self.proc.pid}/status") as status:
            return next(line for line in status if line.startswith("SigBlk:"))

    def wait(self, timeout=120) -> int:
        """The reader's exit status, once it has ended and all it wrote has
        been read from the terminal; fails after `timeout` seconds."""
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the reader did not end within {timeout} s; terminal: "
                                 f"{self.output[-400:]!r}") from None
        # What the reader wrote last may still wait in the terminal: the
        # thread that reads it ends once the terminal has closed, empty. (A
        # program that the reader left running may hold it open: the join
        # is bounded.)
        self._reader.join(timeout=20)
        return status

    def finish(self, timeout=120) -> bytes:
        """Everything shown until the reader ended, which it must do by
        itself, with 0."""
        status = self.wait(timeout)
        self.close()
        if status != 0:
            raise AssertionError(f"exit status {status}")
        return self.output

    def close(self):
        """Ends the reader if it still runs, and closes the terminal."""
        if self.master < 0:
            return
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=20)
        self._reader.join(timeout=20)
        os.close(self.master)
        self.master = -1
