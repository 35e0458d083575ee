#!/usr/bin/env python3
"""The workloads through Python's nntplib, writing the lines the reader
prints, each with one write (the standard output is unbuffered).

    nntplib_client.py list HOST PORT
    nntplib_client.py search HOST PORT KEYWORD
    nntplib_client.py titles HOST PORT GROUP
    nntplib_client.py article HOST PORT GROUP NUMBER LOGFILE
"""
import os
import sys
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import nntplib


class Client(nntplib.NNTP):
    # The reader asks for no capabilities; neither do we, so that both send
    # exactly the same requests.
    def getcapabilities(self):
        if self._caps is None:
            self._caps = {}
        return self._caps


def encode(text):
    return text.encode("utf-8", "surrogateescape")


def main():
    mode, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    out = os.fdopen(1, "wb", buffering=0, closefd=False)
    s = Client(host, port)
    if mode == "list":
        resp, groups = s.list()
        out.write(encode(resp) + b"\r\n\n")
        for g in groups:
            out.write(encode("%s %d %d\n" % (g.group, int(g.last), int(g.first))))
        out.write(b"%dgroups\n" % len(groups))
    elif mode == "search":
        keyword = sys.argv[4]
        resp, groups = s.list()
        matches = 0
        for g in groups:
            if keyword in g.group:
                out.write(encode("%s %d %d\n" % (g.group, int(g.last), int(g.first))))
                matches += 1
        out.write(b"%dgroups\n" % matches)
    elif mode == "titles":
        resp, count, first, last, name = s.group(sys.argv[4])
        for n in range(first, last + 1):
            try:
                s.stat(n)
                resp, info = s.head()
            except nntplib.NNTPTemporaryError:
                continue
            subject = b""
            for line in info.lines:
                if line.startswith(b"Subject:"):
                    subject = line[8:]
            out.write(b"%d %s\n" % (n, subject))
    elif mode == "article":
        group, number, log_path = sys.argv[4], int(sys.argv[5]), sys.argv[6]
        with open(log_path, "wb") as log:
            s.group(group)
            try:
                resp, info = s.article(number)
                text = b"\r\n".join(info.lines + [b".", b""])
            except nntplib.NNTPTemporaryError as e:
                text = encode(str(e))
            out.write(text + b"\n")
            log.write(text.replace(b"\r", b"").replace(b"\n", b"\r\n") + b"\r\n")
    s.quit()


if __name__ == "__main__":
    main()
