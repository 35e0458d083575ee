"""The read marks' benchmark, run by `bench/run --newsrc`, in the network
namespace that bench/run makes, with the server 50 ms away through the
delay relay:

- `groups` for 100 subscribed groups, against one pipelined round of their
  GROUP requests (every request sent at once, then every reply read);
- `thread` in a group of 20,000 articles, against one OVER of the range.

The reader's cost of a command is the median time of a run with it less
the median of the same run without it (logon, group, quit), so that the
connection's own round trips are not counted. The floors are timed on a
connection that is already open. Targets: each within 1.3 times its floor.
Results: stdout and DIR/results-newsrc.md."""
import os
import socket
import socketserver
import statistics
import subprocess
import tempfile
import threading
import time

from bench_support import (PORT, RELAY_HOST, SERVER_HOST, loopback_up, start_delay_relay, stop, wall_time,
                           write_results)

RTT_MS = 50
THREAD_GROUP = "bench.thread"


def overview(articles):
    """OVER lines: threads of five, each a chain under its first article."""
    lines = []
    for n in range(1, articles + 1):
        root = n - (n - 1) % 5
        refs = " ".join("<%d@bench>" % r for r in range(root, n))
        lines.append("%d\tRe: subject %d\tauthor\tdate\t<%d@bench>\t%s\t100\t5\r\n" % (n, root, n, refs))
    return "".join(lines).encode()


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self, articles):
        self.articles = articles
        self.over = overview(articles)
        super().__init__((SERVER_HOST, PORT), Handler)


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        self.wfile.write(b"200 bench ready\r\n")
        for line in self.rfile:
            word, _, argument = line.strip().partition(b" ")
            word = word.upper()
            if word == b"GROUP":
                last = self.server.articles if argument == THREAD_GROUP.encode() else 1000
                reply = b"211 %d 1 %d %s\r\n" % (last, last, argument)
            elif word == b"OVER":
                reply = b"224 overview\r\n" + self.server.over + b".\r\n"
            elif word == b"QUIT":
                self.wfile.write(b"205 bye\r\n")
                return
            else:
                reply = b"500 what?\r\n"
            self.wfile.write(reply)
            self.wfile.flush()


class Bench:
    def __init__(self, bench_dir, tessavar, runs, groups, articles):
        self.bench = os.path.join(bench_dir, "bench")
        self.tessavar = tessavar
        self.runs = runs
        self.groups = ["bench.group%03d" % i for i in range(groups)]
        self.articles = articles
        self.scratch = tempfile.mkdtemp(prefix="tessavar-newsrc-bench-")
        self.env = dict(os.environ, NEWSRC=os.path.join(self.scratch, "newsrc"))
        self.rows = []

    def write_newsrc(self):
        with open(self.env["NEWSRC"], "w") as f:
            f.write("".join("%s: 1-%d\n" % (g, i) for i, g in enumerate(self.groups)))

    def reader(self, commands):
        """The median wall time of the reader running |commands|."""
        script = "\n".join(["logon " + RELAY_HOST, "group " + THREAD_GROUP, *commands, "quit", "exit"]) + "\n"
        times = []
        for _ in range(self.runs):
            self.write_newsrc()
            took, p = wall_time([self.tessavar], input=script.encode(), stdout=subprocess.PIPE, env=self.env,
                                cwd=self.scratch)
            times.append(took)
            if p.returncode != 0:
                raise SystemExit("the reader exited with %d" % p.returncode)
            self.output = p.stdout
        return statistics.median(times)

    def floor(self, requests, replies, block=False):
        """The median time of sending |requests| at once on an open
        connection and reading |replies| status lines (and a block after
        each, when |block|)."""
        times = []
        for _ in range(self.runs):
            with socket.create_connection((RELAY_HOST, PORT)) as s:
                f = s.makefile("rb")
                f.readline()
                started = time.monotonic()
                s.sendall(requests)
                for _ in range(replies):
                    f.readline()
                    while block and f.readline() != b".\r\n":
                        pass
                times.append(time.monotonic() - started)
                s.sendall(b"QUIT\r\n")
        return statistics.median(times)

    def run(self):
        server = Server(self.articles)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            relay = start_delay_relay(self.bench, (RELAY_HOST, PORT), (SERVER_HOST, PORT), RTT_MS)
            try:
                self.measure()
            finally:
                stop(relay)
        finally:
            server.shutdown()

    def measure(self):
        base = self.reader([])
        groups = self.reader(["groups"]) - base
        if self.output.count(b"\n") < len(self.groups):
            raise SystemExit("groups printed too little: %r" % self.output[-200:])
        floor = self.floor(b"".join(b"GROUP %s\r\n" % g.encode() for g in self.groups), len(self.groups))
        self.rows.append(("groups, %d subscribed groups" % len(self.groups), groups, floor))
        thread = self.reader(["thread %d" % (self.articles // 2)]) - base
        if b"Re: subject" not in self.output:
            raise SystemExit("thread printed no thread: %r" % self.output[-200:])
        floor = self.floor(b"OVER 1-%d\r\n" % self.articles, 1, block=True)
        self.rows.append(("thread, a group of %d articles" % self.articles, thread, floor))

    def report(self, out_dir):
        lines = ["At %d ms round trip; the reader's cost of the command, the floor, their ratio "
                 "(target 1.3 at most)." % RTT_MS, "",
                 "| workload | the reader (s) | floor (s) | ratio |", "|---|---|---|---|"]
        for name, reader, floor in self.rows:
            lines.append("| %s | %.3f | %.3f | %.2f |" % (name, reader, floor, reader / floor))
        write_results(out_dir, "results-newsrc.md", lines)


def inside_newsrc(bench_dir, tessavar, out_dir, quick, runs):
    loopback_up()
    bench = Bench(bench_dir, tessavar, runs or (1 if quick else 5), 100, 2_000 if quick else 20_000)
    bench.run()
    bench.report(out_dir)
