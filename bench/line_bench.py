#!/usr/bin/env python3
"""The title listing and the group list over a user's line: a relay with a
delay and a bandwidth limit between the clients and INN (started privately by
scripts/private-news-server), a group filled with articles whose headers
have the size of real netnews today (about 1.3 KB), and these timed:

- tessavar in the reading view (--view: HDR where INN lists it) and outside
  it (STAT and HEAD, pipelined), `titles` of the last 2,000 and 20,000
  articles;
- three raw clients: pipelined STAT/HEAD, OVER, and HDR Subject;
- `list` of INN's groups (scripts/private-news-server --groups adds them):
  tessavar in the view with COMPRESS and without (TESSAVAR_COMPRESS=off),
  beside a raw client that sends COMPRESS DEFLATE and LIST and inflates
  (raw DEFLATE, RFC 8054) and one that sends LIST plainly.

    bench/run --line RTT_MS[,RTT_MS...] MBIT [--articles N] [--groups N] [--runs N]

Prints tables in Markdown for each round trip. The relay is this script's
own: each chunk waits for the line to be free, takes its size over the
bandwidth, then the one-way delay (half the round trip)."""

import os
import shutil
import socket
import statistics
import sys
import tempfile
import threading
import time
import zlib
from collections import deque

from bench_support import PORT, SERVER_HOST, wall_time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "lib"))

from news_feed import Feed  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INN = (SERVER_HOST, PORT)
GROUP = b"tessavar.big"
EXISTING = 121  # the sample group's own articles
SIZES = (2000, 20000)


class LineRelay:
    """One connection at a time, both ways over a line of |rtt| seconds and
    |bits| per second each way."""

    def __init__(self, rtt, bits):
        self.one_way = rtt / 2
        self.rate = bits / 8.0
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def pipe(self, source, sink):
        chunks = deque()
        ready = threading.Condition()
        free = [0.0]  # when the line has sent what came before

        def read():
            while True:
                data = source.recv(65536)
                now = time.monotonic()
                start = max(now, free[0])
                free[0] = start + len(data) / self.rate
                with ready:
                    chunks.append((free[0] + self.one_way, data))
                    ready.notify()
                if not data:
                    return

        def write():
            while True:
                with ready:
                    while not chunks:
                        ready.wait()
                    due, data = chunks.popleft()
                delay = due - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                if not data:
                    try:
                        sink.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                    return
                try:
                    sink.sendall(data)
                except OSError:
                    return

        threads = [threading.Thread(target=read, daemon=True), threading.Thread(target=write, daemon=True)]
        for t in threads:
            t.start()
        return threads

    def serve(self):
        while True:
            client, _ = self.listener.accept()
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            server = socket.create_connection(INN)
            server.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.pipe(client, server)
            self.pipe(server, client)


def header_filler(n):
    """Header lines as real netnews carries them today, about 1.3 KB with
    the rest of the header."""
    refs = b" ".join(b"<%d.ref%d@news.example.com>" % (n, k) for k in range(5))
    return [
        b"Path: news.example.com!feeder1.example.net!feeder2.example.org!peer.example.de!"
        b"news.example.jp!spool.example.co.uk!not-for-mail",
        b"From: =?UTF-8?Q?Ta=C5=8Dro_Yamada?= <taro.yamada@example.jp>",
        b"Organization: =?UTF-8?B?5L6L44Gu5Lya56S+?= Example Networks",
        b"References: " + refs,
        b"Injection-Info: news.example.com; posting-host=\"abcdef0123456789abcdef0123456789\";"
        b" logging-data=\"%d\"; mail-complaints-to=\"abuse@example.com\"" % n,
        b"X-Trace: news.example.com 1767225600 %d 192.0.2.1 (1 Jan 2027 00:00:00 GMT)" % n,
        b"Cancel-Lock: sha1:" + b"A" * 28 + b" sha256:" + b"B" * 44,
        b"User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Thunderbird/128.5.0",
        b"MIME-Version: 1.0",
        b"Content-Type: text/plain; charset=UTF-8; format=flowed",
        b"Content-Transfer-Encoding: 8bit",
        b"Lines: 3",
    ]


def fill(articles):
    feed = Feed(timeout=120)
    for n in range(1, articles + 1):
        msgid = b"<%d.line@samples.tessavar.test>" % n
        head = [b"Newsgroups: " + GROUP, b"Date: Fri, 01 Jan 2027 00:00:00 +0000", b"Message-ID: " + msgid,
                b"Subject: Re: =?UTF-8?B?5paH5a2X?= line benchmark article %d" % n] + header_filler(n)
        feed.add(msgid, head + [b"", b"Body %d." % n, b"-- ", b"Bench"])
    feed.close()


class Raw:
    """A raw client through the relay."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.file = self.sock.makefile("rb", buffering=1 << 16)
        self.file.readline()

    def ask(self, request):
        self.sock.sendall(request)
        return self.file.readline()

    def block(self):
        n = 0
        for line in self.file:
            if line == b".\r\n":
                return n
            n += len(line)
        raise SystemExit("cut block")

    def close(self):
        self.sock.sendall(b"QUIT\r\n")
        self.file.readline()
        self.sock.close()


def raw_group(port):
    raw = Raw(port)
    last = int(raw.ask(b"GROUP " + GROUP + b"\r\n").split()[3])
    return raw, last


def raw_head(port, count):
    raw, last = raw_group(port)
    start = time.monotonic()
    first = last - count + 1

    def send():
        for n in range(first, last + 1):
            raw.sock.sendall(b"STAT %d\r\nHEAD\r\n" % n)

    sender = threading.Thread(target=send)
    sender.start()
    got = 0
    for _ in range(first, last + 1):
        if raw.file.readline().startswith(b"223"):
            if raw.file.readline().startswith(b"221"):
                got += raw.block()
    sender.join()
    took = time.monotonic() - start
    raw.close()
    return took, got / count


def raw_range(port, count, command):
    raw, last = raw_group(port)
    start = time.monotonic()
    raw.ask(b"%s %d-%d\r\n" % (command, last - count + 1, last))
    got = raw.block()
    took = time.monotonic() - start
    raw.close()
    return took, got / count


def raw_list(port, compress):
    """LIST by a raw client, from the request to the end of the block (after
    COMPRESS DEFLATE when |compress|): seconds, entry lines, bytes that came
    over the line."""
    raw = Raw(port)
    if compress:
        if not raw.ask(b"COMPRESS DEFLATE\r\n").startswith(b"206"):
            raise SystemExit("INN does not offer COMPRESS DEFLATE")
        deflater = zlib.compressobj(zlib.Z_DEFAULT_COMPRESSION, zlib.DEFLATED, -15)
        inflater = zlib.decompressobj(-15)

        def send(request):
            raw.sock.sendall(deflater.compress(request) + deflater.flush(zlib.Z_SYNC_FLUSH))
    else:
        def send(request):
            raw.sock.sendall(request)
    start = time.monotonic()
    send(b"LIST\r\n")
    lines = wire = 0
    tail = b""
    # The block ends at the first CRLF "." CRLF: a dot line in it is stuffed.
    while tail != b"\r\n.\r\n":
        data = raw.sock.recv(65536)
        if not data:
            raise SystemExit("cut list")
        wire += len(data)
        if compress:
            data = inflater.decompress(data)
        lines += data.count(b"\n")
        tail = (tail + data)[-5:]
    took = time.monotonic() - start
    send(b"QUIT\r\n")
    raw.sock.close()
    return took, lines - 2, wire


def tessavar(port, commands, view, compress=True, out=os.devnull):
    env = dict(os.environ, TESSAVAR_COMPRESS="on" if compress else "off")
    stdin = b"logon nntp://127.0.0.1:%d\n" % port + commands + b"quit\n"
    with open(out, "wb") as sink:
        took, _ = wall_time([BINARY, "--view" if view else "--no-view"], input=stdin, stdout=sink, env=env,
                            check=True, cwd="/tmp")
    return took


def tessavar_titles(port, count, view, last, compress=True):
    # The logon and the GROUP are timed apart and taken away.
    base = tessavar(port, b"group " + GROUP + b"\n", view, compress)
    whole = tessavar(port, b"group " + GROUP + b"\ntitles %d\n" % (last - count + 1), view, compress)
    return whole - base


def tessavar_list(port, compress, entries):
    """`list` in the view, less a logon and quit timed apart."""
    out = os.path.join(SCRATCH, "list.out")
    whole = tessavar(port, b"list\n", True, compress, out)
    with open(out, "rb") as f:
        shown = f.read().count(b"\n")
    if shown < entries:
        raise SystemExit("tessavar showed %d lines of a list of %d groups" % (shown, entries))
    return whole - tessavar(port, b"", True, compress)


def titles_table(port, last, runs):
    rows = []
    for count in SIZES:
        if count > last:
            continue
        cells = {}
        for _ in range(runs):
            for name, take in (("head", lambda: raw_head(port, count)),
                               ("over", lambda: raw_range(port, count, b"OVER")),
                               ("hdr", lambda: raw_range(port, count, b"HDR Subject")),
                               ("view", lambda: (tessavar_titles(port, count, True, last), 0)),
                               ("view_plain", lambda: (tessavar_titles(port, count, True, last, False), 0)),
                               ("plain", lambda: (tessavar_titles(port, count, False, last), 0))):
                took, per = take()
                cells.setdefault(name, []).append(took)
                cells[name + "_bytes"] = per
        t = {name: statistics.median(v) for name, v in cells.items() if not name.endswith("_bytes")}
        rows.append("| %d | %.2f s | %.2f s | %.2f s | %.2f s | %.2f s | %.2f s | %.2f | %.2f |" % (
            count, t["head"], t["over"], t["hdr"], t["view"], t["view_plain"], t["plain"],
            t["view"] / min(t["head"], t["over"], t["hdr"]), t["plain"] / t["head"]))
        rows.append("| bytes per article | %d | %d | %d | | | | | |" % (
            cells["head_bytes"], cells["over_bytes"], cells["hdr_bytes"]))
    return ["| titles of | STAT/HEAD pipelined | OVER | HDR Subject | tessavar --view | --view, no COMPRESS |"
            " tessavar outside the view | view / fastest raw | outside / STAT/HEAD |",
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|"] + rows


def list_table(port, runs):
    walls = {}
    entries, wire = {}, {}
    for _ in range(runs):
        for compress in (False, True):
            took, entries[compress], wire[compress] = raw_list(port, compress)
            walls.setdefault(("raw", compress), []).append(took)
            walls.setdefault(("tessavar", compress), []).append(tessavar_list(port, compress, entries[compress]))
    t = {key: statistics.median(v) for key, v in walls.items()}
    if entries[False] != entries[True]:
        raise SystemExit("LIST gave %d entries plainly and %d compressed" % (entries[False], entries[True]))
    rows = ["| client | plain | with COMPRESS | bytes over the line, plain / compressed |",
            "|---|---:|---:|---:|",
            "| raw client (LIST; COMPRESS DEFLATE, LIST, inflate) | %.2f s | %.2f s | %d / %d |" % (
                t[("raw", False)], t[("raw", True)], wire[False], wire[True]),
            "| tessavar --view (TESSAVAR_COMPRESS=off / on) | %.2f s | %.2f s | |" % (
                t[("tessavar", False)], t[("tessavar", True)]),
            "| tessavar / raw client | %.2f | %.2f | |" % (
                t[("tessavar", False)] / t[("raw", False)], t[("tessavar", True)] / t[("raw", True)])]
    return entries[True], rows


def main():
    rtts = [float(x) / 1000 for x in sys.argv[1].split(",")]
    mbit = float(sys.argv[2])
    extra = int(sys.argv[3]) if len(sys.argv) > 3 else max(SIZES)
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    fill(extra)
    for rtt in rtts:
        relay = LineRelay(rtt, mbit * 1e6)
        probe, last = raw_group(relay.port)
        probe.close()
        titles = titles_table(relay.port, last, runs)
        groups, lists = list_table(relay.port, max(runs, 3))
        print("At %d ms and %g Mbit/s, INN, headers of about 1.3 KB; median of %d run(s):\n" % (
            rtt * 1000, mbit, runs))
        print("\n".join(titles))
        print("\n`list` of %d groups, from the request to the end of the list (the reader: the session less "
              "a logon and quit), median of %d runs:\n" % (groups, max(runs, 3)))
        print("\n".join(lists) + "\n", flush=True)


if __name__ == "__main__":
    BINARY = os.environ.get("TESSAVAR_BINARY", os.path.join(ROOT, "build", "test", "tessavar"))
    SCRATCH = tempfile.mkdtemp(prefix="tessavar-line-")
    try:
        main()
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
