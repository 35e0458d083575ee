"""The built reader against INN over TLS with a login, its connection
dropped under it: a relay on loopback between the reader and INN passes the
first connections' bytes from INN up to a chosen count and then ends them,
with a close or with a reset; later connections pass everything. The reader
says the connection was lost, connects again over TLS, logs in and selects
the group again; a listing goes on from where it stopped, and an article cut
off is asked for again, and never shown as whole."""

import os
import select
import socket
import struct
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))

import news_feed  # noqa: E402
from test_tls_login import LOGIN_HOST, PASSWORD, USER, SecureServerCase  # noqa: E402

GROUP = b"tessavar.big"
# In the view the reader asks for subjects with HDR in pieces of 2,000
# numbers, so that the listing of this group spans several replies and TLS
# records; filled here, as no other test wants it.
MANY = b"tessavar.many"
MANY_ARTICLES = 5000
# The relay's address: the servers' good certificate names it.
RELAY_HOST = "127.0.0.2"
# Every end of a cut connection, as the reader meets it.
ENDS = ("close", "reset")


class Connection:
    """What the relay saw of one connection."""

    def __init__(self):
        self.down = 0  # bytes from INN passed on
        self.first_up = b""  # the first bytes from the reader


class CuttingRelay:
    """Forwards each connection from a loopback port to INN's TLS port for
    readers that log in. Of the first `cuts` connections only the first
    `after` bytes from INN go on, and then both sides end: `end` is "close"
    (FIN) or "reset" (RST, by SO_LINGER 0). It counts the bytes from INN of
    each connection and keeps the first bytes the reader sent on each."""

    def __init__(self):
        self.after = None
        self.cuts = 0
        self.end = "close"
        self._connections = []
        self._lock = threading.Lock()
        self._listener = socket.socket()
        self._listener.bind((RELAY_HOST, 0))
        self._listener.listen(4)
        self.port = self._listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def reset(self, after=None, cuts=0, end="close"):
        with self._lock:
            self.after, self.cuts, self.end = after, cuts, end
            self._connections = []

    @property
    def down(self):
        with self._lock:
            return [c.down for c in self._connections]

    @property
    def first_up(self):
        with self._lock:
            return [c.first_up for c in self._connections]

    def _connection(self, client):
        connection = Connection()
        with self._lock:
            limit = self.after if len(self._connections) < self.cuts else None
            end = self.end
            self._connections.append(connection)
        server = socket.create_connection((LOGIN_HOST, 563))
        # One thread for both directions, so that a cut closes the sockets
        # at once: no other thread holds them in a call.
        try:
            self._pump(client, server, connection, limit)
        except OSError:
            end = "close"
        if end == "reset":
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        client.close()
        server.close()

    @staticmethod
    def _pump(client, server, connection, limit):
        """Passes bytes both ways until either side ends, or until `limit`
        bytes came from INN."""
        while True:
            readable, _, _ = select.select([client, server], [], [])
            if client in readable:
                data = client.recv(65536)
                if not data:
                    return
                if not connection.first_up:
                    connection.first_up = data[:3]
                server.sendall(data)
            if server in readable:
                data = server.recv(65536)
                if not data:
                    return
                if limit is not None and connection.down + len(data) >= limit:
                    client.sendall(data[: limit - connection.down])
                    connection.down = limit
                    return
                connection.down += len(data)
                client.sendall(data)

    def _serve(self):
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._connection, args=(client,), daemon=True).start()

    def close(self):
        self._listener.close()


def said(text: str, view: bool) -> bytes:
    """A line of the reader's own: Shift_JIS, or in the reading view the
    locale's UTF-8."""
    return (text + "\n").encode("utf-8" if view else "cp932")


def lost(view: bool) -> bytes:
    return said("サーバーとの接続が切れました", view)


def reconnected(view: bool) -> bytes:
    return lost(view) + said("再接続しました", view)


PROMPT = GROUP + b">"


def fill_many():
    """Fills MANY unless an earlier run against the same server did."""
    if news_feed.group_range(MANY)[0] == 0:
        feed = news_feed.Feed()
        news_feed.fill(feed, MANY, b"dropped", MANY_ARTICLES)
        feed.close()


class Dropped(SecureServerCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        fill_many()

    def setUp(self):
        super().setUp()
        self._locale = os.environ.get("LC_ALL")
        os.environ["LC_ALL"] = "C.UTF-8"
        self.relay = CuttingRelay()
        self.addCleanup(self.relay.close)
        self.netrc(USER, PASSWORD, host=RELAY_HOST.encode())
        self.address = b"nntps://%s:%d" % (RELAY_HOST.encode(), self.relay.port)

    def tearDown(self):
        if self._locale is None:
            os.environ.pop("LC_ALL", None)
        else:
            os.environ["LC_ALL"] = self._locale
        super().tearDown()

    def run_reader(self, commands, view, after=None, cuts=0, end="close", group=GROUP):
        """The console of a session of `commands` in `group` through the
        relay."""
        self.relay.reset(after, cuts, end)
        stdin = b"logon %s\ngroup %s\n%squit\n" % (self.address, group, commands)
        console = self.run_tessavar(stdin, "--view" if view else "--no-view", timeout=300).stdout
        self.assertNoPassword(console)
        return console

    def cut_point(self, commands, view, share, group=GROUP):
        """The count of bytes from INN that ends the connection at `share`
        of the way through the replies to `commands`, and the console of a
        clean session of them."""
        self.run_reader(b"", view, group=group)
        before = self.relay.down
        clean = self.run_reader(commands, view, group=group)
        self.assertEqual(len(before + self.relay.down), 2)
        return before[0] + int((self.relay.down[0] - before[0]) * share), clean

    def assertReconnectedOverTls(self, connections):
        self.assertEqual(len(self.relay.down), connections)
        # Every connection starts with a TLS handshake record.
        for first in self.relay.first_up:
            self.assertEqual(first[:2], b"\x16\x03", self.relay.first_up)

    def long_article(self, view):
        """The number of the long article of the group, from its listing."""
        for line in self.run_reader(b"titles\n", view).split(b"\n"):
            if line.endswith(b"The long article"):
                return int(line.split(PROMPT)[-1].lstrip(b"* ").split(b" ", 1)[0])
        raise AssertionError("no long article in " + GROUP.decode())

    def test_a_listing_cut_midway_goes_on_after_the_reconnection(self):
        # Outside the view every article is a reply of its own, and the cut
        # comes between two of them; in the view the listing of the sample
        # group would be one reply in one TLS record, so there the group of
        # many articles is listed.
        for view, group, more_than in ((False, GROUP, 100), (True, MANY, MANY_ARTICLES - 1)):
            prompt = group + b">"
            after, clean = self.cut_point(b"titles\n", view, 0.5, group)
            listing = clean.split(prompt)[1]
            self.assertGreater(listing.count(b"\n"), more_than)
            for end in ENDS:
                with self.subTest(view=view, end=end):
                    cut = self.run_reader(b"titles\n", view, after=after, cuts=1, end=end, group=group)
                    self.assertReconnectedOverTls(2)
                    self.assertEqual(cut.count(lost(view)), 1, cut)
                    before, rest = cut.split(reconnected(view))
                    # Nothing shown twice, nothing lost: the new connection
                    # reads, so the login went out again, and each
                    # subject came, so the group was selected again.
                    self.assertEqual(before + rest, clean)
                    # Cut under the listing, between two of its lines: some
                    # came before the loss and some after.
                    shown = before.split(prompt)[1]
                    self.assertTrue(0 < shown.count(b"\n") < listing.count(b"\n") - 1, shown[-200:])

    def test_an_article_cut_midway_is_asked_for_again(self):
        for view in (False, True):
            command = b"article %d\n" % self.long_article(view)
            after, clean = self.cut_point(command, view, 0.5)
            start, article, bye = clean.split(PROMPT)
            self.assertGreater(len(article), 100000)
            for end in ENDS:
                with self.subTest(view=view, end=end):
                    cut = self.run_reader(command, view, after=after, cuts=1, end=end)
                    self.assertReconnectedOverTls(2)
                    # The cut part is not shown: the lines of the loss, then
                    # the article once, whole.
                    self.assertEqual(cut, PROMPT.join([start, reconnected(view) + article, bye]))

    def test_an_article_cut_again_after_the_reconnection_is_never_shown_as_whole(self):
        # Uncompressed: compressed, the whole article is one TLS record, and
        # a cut in it leaves nothing of the article to show.
        os.environ["TESSAVAR_COMPRESS"] = "off"
        self.addCleanup(os.environ.pop, "TESSAVAR_COMPRESS", None)
        for view in (False, True):
            command = b"article %d\n" % self.long_article(view)
            # Late in the article, so that the second connection, whose
            # handshake may be shorter, is cut in it too.
            after, clean = self.cut_point(command, view, 0.75)
            start, article, bye = clean.split(PROMPT)
            for end in ENDS:
                with self.subTest(view=view, end=end):
                    cut = self.run_reader(command + b"logon %s\n" % self.address, view, after=after, cuts=2, end=end)
                    self.assertReconnectedOverTls(3)
                    # Lost twice: the reader is not connected, and its
                    # prompt names no group.
                    head, rest = cut.split(PROMPT)
                    self.assertEqual(head, start)
                    shown, logon = rest.split(b"\n>", 1)
                    loss = reconnected(view) + lost(view)
                    self.assertTrue(shown.startswith(loss), shown[:200])
                    shown = shown[len(loss):] + b"\n"
                    if view:
                        cut_off = said("（接続が切れたため、ここで途切れています）", view)
                        self.assertTrue(shown.endswith(cut_off), (self.relay.down, shown[-200:]))
                    else:
                        # The bytes as received, without the closing line.
                        self.assertFalse(shown.endswith(b"\r\n.\r\n\n"), shown[-200:])
                    # What came is the start of the article, up to its last
                    # whole line.
                    body = shown[: shown.rindex(b"\n", 0, len(shown) - 1)]
                    self.assertGreater(len(body), 1000, self.relay.down)
                    self.assertTrue(article.startswith(body), body[-200:])
                    self.assertLess(len(body), len(article) - 1000)
                    # logon works at once, without quit.
                    self.assertTrue(logon.startswith(b"200 "), logon[:80])
                    self.assertTrue(cut.endswith(b"\n>" + bye), cut[-80:])

if __name__ == "__main__":
    unittest.main()
