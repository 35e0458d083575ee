"""post and followup through INN, with posting allowed for loopback readers:
the reader at a pseudo-terminal with the stand-in editor of the e2e tests,
each article then read back from INN's spool byte by byte, and in the
reader's own view: what was typed is what the reading view shows."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import TessavarTestCase  # noqa: E402
from reference import HOST  # noqa: E402
from terminal import Terminal  # noqa: E402
from posting import FROM_ISO, MIME_ISO, MIME_UTF8, QUESTION, StandInEditor, iso, word  # noqa: E402

GROUP = b"tessavar.test"
SPOOL = "/var/spool/news/articles/tessavar/test"
# At a line start: a Message-ID of the server can end in "tessavar.test>".
PROMPT = b"\n" + GROUP + b">"
POSTED = re.compile("投稿しました: (<[^>]+>)".encode())


class PostThroughInn(StandInEditor, TessavarTestCase):
    def setUp(self):
        super().setUp()
        self.set_up_editor()
        self.terminal = Terminal(self.workdir, self.poster_env())
        self.terminal.wait_for(b">")
        self.type(b"logon " + HOST.encode(), b"\r\n>")
        self.select()

    def tearDown(self):
        self.terminal.close()
        super().tearDown()

    def type(self, line: bytes, until: bytes) -> bytes:
        at = self.terminal.type_echoed(line + b"\n")
        end = self.terminal.wait_for(until, at)
        return self.terminal.output[at:end]

    def select(self) -> int:
        """Selects the group; its last article number."""
        shown = self.type(b"group " + GROUP, PROMPT)
        return int(re.search(rb"211 \d+ \d+ (\d+) ", shown).group(1))

    def post(self, command: bytes, replace, answer=b"y") -> bytes:
        self.edit(replace)
        at = self.terminal.type_echoed(command + b"\n")
        self.terminal.wait_for(QUESTION, at)
        return self.type(answer, PROMPT)

    def stored(self, number: int) -> bytes:
        with open(os.path.join(SPOOL, str(number)), "rb") as f:
            return f.read()

    def assertStoredAsSent(self, number: int, head: bytes, body: bytes) -> bytes:
        """INN's copy holds each header line sent (INN puts From first) among its own,
        and the body as sent; returns its Message-ID."""
        stored = self.stored(number)
        stored_head, _, stored_body = stored.partition(b"\r\n\r\n")
        lines = stored_head.split(b"\r\n")
        sent = head.rstrip(b"\r\n").split(b"\r\n")
        self.assertEqual(sorted(line for line in lines if line in sent), sorted(sent), stored_head)
        self.assertEqual(stored_body, body)
        return re.search(rb"\r\nMessage-ID: (<[^>]+>)", b"\r\n" + stored_head).group(1)

    def shown_article(self, number: int) -> bytes:
        self.select()
        return self.type(b"article %d" % number, PROMPT)

    def test_japanese_and_utf_8_articles_and_follow_ups_are_stored_as_sent_and_read_as_typed(self):
        last = self.select()
        shown = self.post(b"post", [["Subject: \n", "Subject: テスト投稿\n"],
                                    ["\n\n\n", "\n\nこんにちは、世界。\n.dot\n"]])
        self.assertRegex(shown, POSTED)
        message_id = POSTED.search(shown).group(1)
        first = last + 1
        head = b"Newsgroups: tessavar.test\r\nSubject: " + word(iso("テスト投稿")) + b"\r\n" + FROM_ISO + MIME_ISO
        self.assertEqual(self.assertStoredAsSent(first, head, iso("こんにちは、世界。") + b"\r\n..dot\r\n.\r\n"),
                         message_id)
        view = self.shown_article(first)
        self.assertIn("Subject: テスト投稿\r\n".encode(), view)
        self.assertIn("From: 山田 太郎 <taro@example.jp>\r\n".encode(), view)
        self.assertIn("\r\n\r\nこんにちは、世界。\r\n.dot\r\n".encode(), view)

        self.post(b"post", [["Subject: \n", "Subject: 丸数字①\n"], ["\n\n\n", "\n\n①と㈱と😀\n"]])
        head = (b"Newsgroups: tessavar.test\r\nSubject: " + word("丸数字①".encode(), b"UTF-8") + b"\r\n"
                b"From: " + word("山田 太郎".encode(), b"UTF-8") + b" <taro@example.jp>\r\n" + MIME_UTF8)
        self.assertStoredAsSent(first + 1, head, "①と㈱と😀\r\n.\r\n".encode())
        view = self.shown_article(first + 1)
        self.assertIn("Subject: 丸数字①\r\n".encode(), view)
        self.assertIn("\r\n\r\n①と㈱と😀\r\n".encode(), view)

        self.select()
        self.post(b"followup %d" % first, [["> .dot\n", "> .dot\n\nはい。\n"]])
        reply_id = self.assertStoredAsSent(
            first + 2,
            b"Newsgroups: tessavar.test\r\nSubject: Re: " + word(iso("テスト投稿")) + b"\r\n" + FROM_ISO +
            b"References: " + message_id + b"\r\n" + MIME_ISO,
            b"In article " + message_id + b", " + iso("山田 太郎") + b" <taro@example.jp> wrote:\r\n> " +
            iso("こんにちは、世界。") + b"\r\n> .dot\r\n\r\n" + iso("はい。") + b"\r\n\r\n.\r\n")
        self.select()
        self.post(b"followup %d" % (first + 2), [["> " + "はい。\n", "> はい。\n\nどうも。\n"]])
        stored = self.stored(first + 3)
        # The field is folded where the two IDs pass 78 columns, as the
        # names of the host may make them: it is compared unfolded.
        self.assertIn(b"\r\nReferences: " + message_id + b" " + reply_id + b"\r\n",
                      stored.replace(b"\r\n ", b" "))
        self.assertIn(b"\r\nSubject: Re: " + word(iso("テスト投稿")) + b"\r\n", stored)
        self.assertIn("どうも。".encode(), self.shown_article(first + 3))

    def test_refused_unchanged_and_declined_drafts_store_nothing(self):
        last = self.select()
        shown = self.post(b"post", [["Newsgroups: tessavar.test\n", "Newsgroups: tessavar.nowhere\n"],
                                    ["Subject: \n", "Subject: s\n"], ["\n\n\n", "\n\nbody\n"]])
        self.assertRegex(shown, rb"^44\d ")
        self.assertIn("投稿が拒否されました".encode(), shown)
        with open(os.path.join(self.home, "dead.article"), "rb") as f:
            self.assertIn(b"Newsgroups: tessavar.nowhere\n", f.read())
        self.edit([])
        self.type(b"post", "記事が変更されていないので投稿しません".encode())
        self.post(b"post", [["Subject: \n", "Subject: s\n"], ["\n\n\n", "\n\nbody\n"]], answer=b"n")
        self.assertEqual(self.select(), last)
        self.assertFalse(os.path.exists(os.path.join(SPOOL, str(last + 1))))


if __name__ == "__main__":
    unittest.main()
