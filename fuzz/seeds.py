#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from realistic exchanges with
a news server: corpus/server/* and corpus/shell/*. Run it again after
changing an exchange; libFuzzer adds its own finds to copies of these
folders, never to them."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

GREETING = b"200 news.example.org InterNetNews NNRP server INN 2.6.4 ready (posting ok)\r\n"
LIST = (b'215 Newsgroups in form "group high low flags".\r\n'
        b"comp.lang.c++ 0000012345 0000010000 y\r\n"
        b"comp.os.linux.networking 0000004242 0000000017 m\r\n"
        b"fj.comp.lang.c 0000000900 0000000001 y\r\n"
        b"misc.test 0000000300 0000000001 y\r\n"
        b"..dotted.name 2 1 n\r\n"
        b".\r\n")
GROUP = b"211 3 1 3 misc.test\r\n"
STAT = b"223 %d <%d@news.example.org> status\r\n"
HEAD = (b"221 %d <%d@news.example.org> head\r\n"
        b"Path: news.example.org!not-for-mail\r\n"
        b"From: Taro Yamada <taro@example.jp>\r\n"
        b"Newsgroups: misc.test\r\n"
        b"Subject: Re: meeting\r\n"
        b"Date: Mon, 21 Dec 2026 10:00:00 +0900\r\n"
        b"Message-ID: <%d@news.example.org>\r\n"
        b".\r\n")
ARTICLE = (b"220 %d <%d@news.example.org> article\r\n"
           b"From: Taro Yamada <taro@example.jp>\r\n"
           b"Newsgroups: misc.test\r\n"
           b"Subject: test\r\n"
           b"\r\n"
           b"first line\r\n"
           b"..a line that began with a period\r\n"
           b"a CR\rinside\r\n"
           b".\r\n")
QUIT = b"205 closing connection - goodbye!\r\n"
BYE = b"205 Bye.\r\n"
NO_ARTICLE = b"423 No such article number in this group\r\n"
NO_GROUP = b"411 No such group\r\n"


def stat(n):
    return STAT % (n, n)


def head(n):
    return HEAD % (n, n, n)


def article(n):
    return ARTICLE % (n, n)


def op(kind, number=0):
    codes = {"list": 0, "group": 1, "title": 2, "article": 3, "quit": 4, "logon": 5, "title-": 6, "group2": 7}
    return codes[kind] | (number << 3)


def server_seed(ops, stream):
    return bytes([len(ops)] + ops) + stream


SERVER = {
    "greeting-only": server_seed([], GREETING),
    "refused-greeting": server_seed([op("list")], b"502 Permission denied\r\n"),
    "list": server_seed([op("list"), op("quit")], GREETING + LIST + QUIT),
    "list-cut": server_seed([op("list"), op("list")], GREETING + LIST[:120]),
    "group": server_seed([op("group"), op("group2")], GREETING + GROUP + NO_GROUP),
    "title": server_seed([op("title", 1), op("title", 2)], GREETING + stat(1) + head(1) + NO_ARTICLE),
    "title-refused-head": server_seed([op("title", 3), op("title", 3)],
                                      GREETING + stat(3) + b"430 no such article\r\n" + stat(3) + head(3)),
    "article": server_seed([op("group"), op("article", 1), op("quit")], GREETING + GROUP + article(1) + BYE),
    "article-refused": server_seed([op("article", 9)], GREETING + NO_ARTICLE),
    "session": server_seed(
        [op("list"), op("group"), op("title", 1), op("article", 1), op("quit"), op("logon"), op("title-", 0)],
        GREETING + LIST + GROUP + stat(1) + head(1) + article(1) + QUIT),
    "bare-lf": server_seed([op("list"), op("article", 2)],
                           (GREETING + LIST + article(2)).replace(b"\r\n", b"\n")),
}


def shell_seed(flags, commands, server=b"", script_a=b"", script_b=b""):
    return bytes([flags]) + b"\n%%\n".join([commands, server, script_a, script_b])


TITLES = GREETING + GROUP + b"".join(stat(n) + head(n) for n in (1, 2, 3)) + BYE
SHELL = {
    "help": shell_seed(0, b"help\nHELP\n list\nlogon\tx\nexit now\nhelp\n"),
    "offline": shell_seed(0, b"list\nsearch comp\ngroup misc.test\ntitle 1\ntitles\nsearchtitle Re\narticle 1\nquit\n"),
    "logon-refused": shell_seed(0, b"logon 127.0.0.1\nlogon news.example.org\nlogon\nquit\n"),
    "list-search": shell_seed(1, b"list\nsearch comp\nsearch .\nsearch zzz\nquit\n", GREETING + LIST + QUIT),
    "search-fetches": shell_seed(2, b"logon news.example.org\nsearch lang\nsearch c\n", GREETING + LIST + QUIT),
    "titles": shell_seed(1, b"group misc.test\ntitles\n", TITLES),
    "searchtitle-esc": shell_seed(1 | (2 << 2), b"group misc.test\nsearchtitle meeting\n", TITLES),
    "article-log": shell_seed(1, b"log transcript\ngroup misc.test\narticle 1\narticle abc\nquit\n",
                              GREETING + GROUP + article(1) + NO_ARTICLE + BYE),
    "scripts": shell_seed(1, b"script A\nscript missing\n", GREETING + GROUP + stat(1) + head(1) + BYE,
                          b"group misc.test\r\nscript B\r\ntitle 1\r\n\r\n#comment\r\n",
                          b"help\nexit\nhelp\n\x1aquit\n"),
    "long-lines": shell_seed(0, b"search " + b"x" * 600 + b"\nhelp\n", b"", b"title " + b"9" * 520 + b"\nhelp\n"),
    "nul-and-cr": shell_seed(0, b"he\x00lp\r\nhelp\r\r\n\x1ahelp\n"),
    "titles-range": shell_seed(1 | (5 << 2), b"group x\ntitles -5\ntitles 2147483647\n",
                               GREETING + b"211 9 -2147483648 2147483647 x\r\n"),
}


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("server", SERVER)
    write("shell", SHELL)
