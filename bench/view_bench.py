"""The reading view's benchmark, run by `bench/run --view`: each workload
once with the view (--view) and once without (--no-view), standard output
into a file, in the network namespace that bench/run makes:

- titles of the group of encoded subjects (two adjacent MIME encoded words,
  ISO-2022-JP and UTF-8, a quarter of them folded);
- a base64 article (UTF-8 Japanese text) of the article size;
- a plain article of that size;
- titles of the encoded group through the delay relay at 50 ms round trip,
  with the view, against the limit client sending every request at once
  (the pipelined floor).

The reader runs in the locale C.UTF-8, as on a UTF-8 terminal (with
--locale another), so that the view writes UTF-8.

Targets: each with the view within 1.3 times the same without it; titles at
50 ms within 2 times the floor; the peak memory of the article with the view
within 2.5 times its size. Results: stdout and DIR/results-view.md."""
import os
import statistics
import subprocess
import tempfile

from bench_support import PORT, RELAY_HOST, SERVER_HOST, loopback_up, start_delay_relay, stop, write_results

TITLES_GROUP = "bench.titles"
HUGE_GROUP = "bench.huge"
RTT_MS = 50


class Bench:
    def __init__(self, bench_dir, tessavar, runs, titles, article_bytes, locale="C.UTF-8"):
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        self.env["LC_ALL"] = locale
        self.bench = os.path.join(bench_dir, "bench")
        self.tessavar = tessavar
        self.runs = runs
        self.titles = titles
        self.article_bytes = article_bytes
        self.scratch = tempfile.mkdtemp(prefix="tessavar-view-bench-")
        self.rows = []

    def server(self, *options):
        server = subprocess.Popen([os.path.join(self.bench, "tessavar_bench_server"), "--port", str(PORT),
                                   "--groups", "10", "--titles", str(self.titles), "--article-bytes",
                                   str(self.article_bytes), "--idle-seconds", "300", *options],
                                  stdout=subprocess.PIPE, text=True)
        if not server.stdout.readline().startswith("ready"):
            raise SystemExit("the benchmark server did not start")
        return server

    def timed(self, argv, out):
        """wall s, CPU s and peak RSS KiB of one run, standard output into |out|."""
        with open(os.devnull, "rb") as nothing:
            p = subprocess.run([os.path.join(self.bench, "tessavar_bench_measure"), out, *argv], stdin=nothing,
                               stderr=subprocess.PIPE, cwd=self.scratch, env=self.env)
        wall, user, sys_, rss, code = p.stderr.decode(errors="replace").splitlines()[-1].split()
        if int(code) != 0:
            raise SystemExit("%s exited with %s" % (argv[0], code))
        return float(wall), float(user) + float(sys_), int(rss)

    def script(self, name, lines):
        path = os.path.join(self.scratch, name)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\nquit\nexit\n")
        return path

    def reader(self, view, script, shown):
        """Medians of the reader's runs of |script|, with or without the view;
        with the view the output must show |shown| (the text decoded)."""
        out = os.path.join(self.scratch, "out")
        runs = [self.timed([self.tessavar, "--view" if view else "--no-view", script], out)
                for _ in range(self.runs)]
        with open(out, "rb") as f:
            output = f.read()
        if (shown in output) != view:
            raise SystemExit("the %s run %s %r" % ("view" if view else "plain", "lacks" if view else "shows",
                                                   shown.decode()))
        return tuple(statistics.median(r[i] for r in runs) for i in range(3))

    def compare(self, name, script, shown, size=None):
        plain = self.reader(False, script, shown)
        view = self.reader(True, script, shown)
        self.rows.append((name, plain, view, size))

    def distant_titles(self, script, shown):
        relay = start_delay_relay(self.bench, (RELAY_HOST, PORT), (SERVER_HOST, PORT), RTT_MS)
        try:
            out = os.path.join(self.scratch, "out")
            floor = [self.timed([os.path.join(self.bench, "tessavar_limit_client"), "--pipelined", "titles",
                                 RELAY_HOST, str(PORT), TITLES_GROUP], out) for _ in range(self.runs)]
            view = self.reader(True, script, shown)
        finally:
            stop(relay)
        return statistics.median(r[0] for r in floor), view[0]

    def run(self):
        titles = self.script("titles", ["logon " + SERVER_HOST, "group " + TITLES_GROUP, "titles"])
        article = self.script("article", ["log article.log", "logon " + SERVER_HOST, "group " + HUGE_GROUP,
                                           "article 1"])
        distant = self.script("distant", ["logon " + RELAY_HOST, "group " + TITLES_GROUP, "titles"])
        server = self.server()
        try:
            self.compare("article, plain", article, b"+0900\n", self.article_bytes)
        finally:
            stop(server)
        server = self.server("--encoded")
        try:
            self.compare("titles, encoded subjects", titles, "文字コードの話".encode())
            self.compare("article, base64", article, "ニュースリーダーの本文です。".encode(), self.article_bytes)
            self.distant = self.distant_titles(distant, "文字コードの話".encode())
        finally:
            stop(server)

    def report(self, out_dir):
        lines = ["| workload | without the view (wall s, CPU s, peak MiB) | with the view | wall ratio | "
                 "CPU ratio | peak memory / article size |", "|---|---|---|---|---|---|"]
        for name, plain, view, size in self.rows:
            memory = "%.2f" % (view[2] * 1024 / size) if size else ""
            lines.append("| %s | %.3f, %.3f, %.1f | %.3f, %.3f, %.1f | %.2f | %.2f | %s |" % (
                name, plain[0], plain[1], plain[2] / 1024, view[0], view[1], view[2] / 1024,
                view[0] / plain[0], view[1] / max(plain[1], 1e-9), memory))
        floor, view = self.distant
        lines.append("")
        lines.append("titles of %d encoded subjects at %d ms round trip: pipelined floor %.3f s, the reader with "
                     "the view %.3f s, %.2f times the floor" % (self.titles, RTT_MS, floor, view, view / floor))
        write_results(out_dir, "results-view.md", lines)


def inside_view(bench_dir, tessavar, out_dir, quick, runs):
    loopback_up()
    bench = Bench(bench_dir, tessavar, runs or (1 if quick else 3), 300 if quick else 20_000,
                  (256 << 10) if quick else (64 << 20))
    bench.run()
    bench.report(out_dir)
