"""What the reader should show against a real news server, worked out from
what a second client reads from the same server: Python's nntplib, which
speaks to it on a connection of its own and sends the same requests as the
reader, so that the server is in the same state (selected group, current
article) for both. Nothing here holds article numbers or server texts of its
own."""

import os
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import nntplib

HOST = os.environ.get("TESSAVAR_NEWS_SERVER", "127.0.0.1")
TIMEOUT = 30


def raw(text: str) -> bytes:
    """The bytes of a text that nntplib decoded (UTF-8 with surrogate escapes)."""
    return text.encode("utf-8", "surrogateescape")


def leading_number(field: bytes) -> int:
    """A field read as the reader reads numbers: optional sign and digits, 0 without."""
    digits = field.lstrip(b" \t")
    sign = -1 if digits[:1] == b"-" else 1
    if digits[:1] in (b"-", b"+"):
        digits = digits[1:]
    n = 0
    for c in digits:
        if not 48 <= c <= 57:
            break
        n = n * 10 + c - 48
    return sign * n


def fields(line: bytes) -> list:
    return [f for f in line.split(b" ") if f]


class Reference:
    """One reader session as the second client sees it."""

    def __init__(self):
        self.nntp = nntplib.NNTP(HOST, timeout=TIMEOUT)

    def close(self):
        try:
            self.nntp.quit()
        except (nntplib.NNTPError, OSError, EOFError):
            pass

    # What each command prints, as a list of printed lines (without their
    # line ends).

    def greeting(self) -> list:
        return [raw(self.nntp.getwelcome())]

    def quit(self) -> list:
        """The reader takes QUIT's reply up to its first period, or, when it
        has none, everything up to the server's close, line end included."""
        reply = raw(self.nntp.quit())
        return [reply[: reply.index(b".")] if b"." in reply else reply + b"\r\n"]

    def groups(self):
        """The LIST status line and (name, field 2, field 3), in server order."""
        status, entries = self.nntp.list()
        # nntplib names the LIST fields by the standard's meaning (last,
        # first); the reader keeps them in the order they come.
        return raw(status), [(raw(e.group), int(e.last), int(e.first)) for e in entries]

    def list(self) -> list:
        status, entries = self.groups()
        return [status + b"\r\n"] + [b"%s %d %d" % e for e in entries] + [b"%dgroups" % len(entries)]

    def search(self, keyword: bytes, entries) -> list:
        found = [b"%s %d %d" % e for e in entries if keyword in e[0]]
        return found + [b"%dgroups" % len(found)]

    def group(self, name: bytes):
        """The GROUP reply line and the first and last numbers the reader
        takes from it (the third and fourth fields, whatever the code)."""
        try:
            line = raw(self.nntp.group(name.decode("utf-8", "surrogateescape"))[0])
        except nntplib.NNTPError as refusal:
            line = raw(refusal.response)
        words = fields(line) + [b""] * 4
        return line, leading_number(words[2]), leading_number(words[3])

    def subject(self, number: int):
        """STAT number, then HEAD: (accepted, subject text or refusal line)."""
        try:
            self.nntp._shortcmd("STAT %d" % number)
        except nntplib.NNTPError as refusal:
            return False, raw(refusal.response)
        try:
            _, info = self.nntp.head()
        except nntplib.NNTPError as refusal:
            return False, raw(refusal.response)
        text = b""
        for line in info.lines:
            if line.startswith(b"Subject:"):
                text = line[len(b"Subject:"):]
        return True, text

    def title(self, number: int) -> list:
        return [self.subject(number)[1]]

    def titles(self, first: int, last: int, keyword: bytes = None) -> list:
        shown = []
        for n in range(first, last + 1):
            accepted, text = self.subject(n)
            if accepted and (keyword is None or keyword in text):
                shown.append(b"%d %s" % (n, text))
        return shown

    def article(self, number: int) -> bytes:
        """The text the reader shows for ARTICLE number: every line as the
        server sent it (nntplib takes one period off lines that the server
        doubled; it goes back on), each with CR LF, the "." line included."""
        try:
            _, info = self.nntp._artcmd("ARTICLE %d" % number)
        except nntplib.NNTPError as refusal:
            return raw(refusal.response)
        sent = [b"." + line if line.startswith(b".") else line for line in info.lines]
        return b"".join(line + b"\r\n" for line in sent) + b".\r\n"
