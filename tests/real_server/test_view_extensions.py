"""The reading view's requests against INN, which lists HDR, OVER and
COMPRESS DEFLATE: the listing and the group list read the same with
compression and without it (TESSAVAR_COMPRESS=off), plain and over TLS
after a login, and with it far fewer bytes come down the line. A relay on
loopback between the reader and INN counts them."""

import os
import socket
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import TessavarTestCase  # noqa: E402
from test_tls_login import CA, LOGIN_HOST, PASSWORD, USER, SecureServerCase  # noqa: E402

HOST = os.environ.get("TESSAVAR_NEWS_SERVER", "127.0.0.1")
GROUPS = (b"tessavar.test", b"tessavar.big", b"tessavar.japanese")


class CountingRelay:
    """Forwards one connection at a time from a loopback port to INN's, and
    counts the bytes that come from INN."""

    def __init__(self, target):
        self.down = 0
        self._target = target
        self._listener = socket.socket()
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(4)
        self.port = self._listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _pump(self, source, sink, count):
        while True:
            data = source.recv(65536)
            if not data:
                sink.shutdown(socket.SHUT_WR)
                return
            if count:
                self.down += len(data)
            sink.sendall(data)

    def _serve(self):
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            server = socket.create_connection(self._target)
            up = threading.Thread(target=self._pump, args=(client, server, False), daemon=True)
            up.start()
            self._pump(server, client, True)
            up.join()
            client.close()
            server.close()

    def close(self):
        self._listener.close()


def commands(address: bytes) -> bytes:
    lines = [b"logon " + address, b"list"]
    for group in GROUPS:
        lines += [b"group " + group, b"titles", b"searchtitle Re"]
    return b"\n".join(lines + [b"quit"]) + b"\n"


class Compression(TessavarTestCase):
    def session(self, stdin, compress):
        env = {"TESSAVAR_COMPRESS": "on" if compress else "off"}
        saved = {k: os.environ.get(k) for k in env}
        os.environ.update(env)
        try:
            return self.run_tessavar(stdin, "--view", timeout=300).stdout
        finally:
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v

    def test_the_view_reads_the_same_with_compression_and_fewer_bytes_come(self):
        relay = CountingRelay((HOST, 119))
        self.addCleanup(relay.close)
        stdin = commands(b"nntp://127.0.0.1:%d" % relay.port)
        plain = self.session(stdin, compress=False)
        plain_bytes, relay.down = relay.down, 0
        compressed = self.session(stdin, compress=True)
        self.assertEqual(compressed, plain)
        self.assertIn(b">1  Hello from the local server\n", plain)
        # The group list and the subjects shrink several times over.
        self.assertLess(relay.down * 2, plain_bytes, (relay.down, plain_bytes))


class CompressionOverTls(SecureServerCase):
    def test_after_a_login_over_tls_the_view_reads_the_same_compressed(self):
        self.netrc(USER, PASSWORD)
        stdin = commands(b"nntps://" + LOGIN_HOST.encode())
        shown = {}
        for compress in ("off", "on"):
            os.environ["TESSAVAR_COMPRESS"] = compress
            try:
                shown[compress] = self.run_tessavar(stdin, "--view", timeout=300).stdout
            finally:
                os.environ.pop("TESSAVAR_COMPRESS", None)
        self.assertEqual(shown["on"], shown["off"])
        self.assertIn(b"281 ", shown["on"])
        self.assertIn(b">1  Hello from the local server\n", shown["on"])


if __name__ == "__main__":
    unittest.main()
