"""Articles for the INN of scripts/lib/inn.sh, offered by IHAVE from ::1,
its one feeding peer: INN's feed side takes raw 8-bit headers as they are,
where its reader side would refuse them in POST. Used by
scripts/news-samples (the sample groups), bench/run and the tests that need
a group of many articles."""

import socket

FEED = ("::1", 119)
READERS = ("127.0.0.1", 119)


class FeedError(Exception):
    """INN refused the feed, an article or a group."""


class Connection:
    """One NNTP connection, read line by line."""

    def __init__(self, address, timeout):
        self.sock = socket.create_connection(address, timeout=timeout)
        self.file = self.sock.makefile("rb")
        self.greeting = self.line()

    def line(self):
        line = self.file.readline(65536)
        if not line:
            raise FeedError("INN closed the connection")
        return line.rstrip(b"\r\n")

    def command(self, text):
        self.sock.sendall(text + b"\r\n")
        return self.line()

    def close(self):
        try:
            self.command(b"QUIT")
        finally:
            self.file.close()
            self.sock.close()


class Feed(Connection):
    def __init__(self, timeout=60):
        super().__init__(FEED, timeout)
        if not self.greeting.startswith(b"2"):
            raise FeedError("INN refused the feed: %r" % self.greeting)

    def offer(self, msgid, lines):
        """INN's last reply to IHAVE of the article of header and body
        `lines` (bytes, without line ends), which are dot-stuffed here."""
        reply = self.command(b"IHAVE " + msgid)
        if not reply.startswith(b"335"):
            return reply
        data = b"".join((b"." + l if l.startswith(b".") else l) + b"\r\n" for l in lines)
        self.sock.sendall(data + b".\r\n")
        return self.line()

    def add(self, msgid, lines):
        """Offers the article; INN must take it."""
        reply = self.offer(msgid, lines)
        if not reply.startswith(b"235"):
            raise FeedError("INN refused %s: %s" % (msgid.decode(), reply.decode("ascii", "replace")))


def article(group, msgid, subject, body, poster=b"Sample Poster <poster@samples.tessavar.test>",
            date=b"Tue, 01 Dec 2026 09:00:00 +0000"):
    """The header and body lines of a plain article."""
    return [b"Path: samples!not-for-mail", b"From: " + poster, b"Newsgroups: " + group, b"Date: " + date,
            b"Message-ID: " + msgid, b"Subject: " + subject, b""] + list(body)


def fill(feed, group, tag, count):
    """Adds `count` short articles to `group`, their message IDs and
    subjects numbered from 1 and marked with `tag`, so that each caller's
    are new to INN."""
    name = tag.capitalize()
    for n in range(1, count + 1):
        msgid = b"<%d.%s@samples.tessavar.test>" % (n, tag)
        feed.add(msgid, article(group, msgid, b"%s article %d of many" % (name, n),
                                [b"Body of %s article %d." % (tag, n), b"-- ", name]))


def group_range(group):
    """The count, first and last number of `group`, as a reader is told."""
    reader = Connection(READERS, 60)
    try:
        fields = reader.command(b"GROUP " + group).split()
    finally:
        reader.close()
    if len(fields) < 5 or fields[0] != b"211":
        raise FeedError("INN has no group %s" % group.decode())
    return int(fields[1]), int(fields[2]), int(fields[3])
