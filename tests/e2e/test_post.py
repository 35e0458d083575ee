"""post and followup with the real binary at a pseudo-terminal, a stand-in
editor that edits the draft as a person would, and a scripted server that
records every byte: the exact article POST sends for Japanese text, for text
outside ISO-2022-JP, for follow-ups; the refusals, the unchanged draft, the
answer no, the login after 480, and dead.article."""

import os
import stat
import sys
import subprocess
import unittest

from harness import BINARY, BYE, GREETING, WINE, TessavarTestCase, sjis
from posting import FROM_ISO, MIME_ISO, MIME_UTF8, QUESTION, StandInEditor, iso, word
from terminal import Terminal

UNCHANGED = "記事が変更されていないので投稿しません".encode()
CANCELLED = "投稿しませんでした".encode()
REFUSED = "投稿が拒否されました".encode()
SAVED = "下書きを保存しました: ".encode()
IN_UTF8 = "ISO-2022-JP で書けない文字があるので、UTF-8 (8bit) で送ります".encode()
TO_POSTER = "メールは送れないので投稿しません".encode()
NOT_CONNECTED = "サーバーに接続していません。logon でサーバーに接続してください".encode()
NOT_ALLOWED = "このサーバーは投稿を許可していません (201)".encode()
# The draft's sixth line: three header lines, the empty one, the body's second.
WIDE_LINE = "警告: 79桁を超える行があります。行: 6".encode()
TOO_LONG = "998バイトを超える行があるので投稿できません".encode()
EDITOR_FAILED = "エディターが正常に終了しませんでした: ".encode()
ONLY_QUOTED = "引用だけの記事なので投稿しません".encode()
NEEDS_TERMINAL = sjis("post と followup は端末から入力したときだけ使えます") + b"\n"
POSTED_REPLY = b"240 <new@example.jp> Article posted\r\n"

PARENT = (b"From: " + word(iso("鈴木 花子")) + b" <hanako@example.jp>\r\n"
          b"Newsgroups: fj.test\r\n"
          b"Subject: " + word(iso("質問です")) + b"\r\n"
          b"Message-ID: <1@example.jp>\r\n" + MIME_ISO + iso("教えてください。") + b"\r\n")
CHILD = (b"From: taro@example.jp\r\n"
         b"Newsgroups: fj.test\r\n"
         b"Subject: Re: " + word(iso("質問です")) + b"\r\n"
         b"Message-ID: <2@example.jp>\r\n"
         b"References: <1@example.jp>\r\n" + MIME_ISO + b"ok\r\n")


def news_server(articles=None, post=b"340 send article\r\n", posted=POSTED_REPLY, greeting=GREETING,
                login=False):
    """A server with the articles `articles` (number: bytes without the "."
    line) in fj.test that answers POST with `post` and the article with
    `posted`; with `login`, the first POST is refused with 480 until
    AUTHINFO USER alice and PASS secret."""
    articles = articles or {}
    state = {"article": False, "in": not login}

    def respond(request):
        if request is None:
            return greeting
        if state["article"]:
            if request == b".\r\n":
                state["article"] = False
                return posted
            return b""
        word_, _, argument = request.strip().partition(b" ")
        if word_ == b"GROUP":
            return b"211 %d 1 %d fj.test\r\n" % (len(articles), len(articles))
        if word_ == b"ARTICLE":
            number = int(argument)
            if number not in articles:
                return b"423 no such article\r\n"
            return b"220 %d <%d@example.jp>\r\n" % (number, number) + articles[number] + b".\r\n"
        if word_ == b"AUTHINFO":
            kind, _, value = argument.partition(b" ")
            if kind == b"USER":
                return b"381 PASS required\r\n"
            state["in"] = value == b"secret"
            return b"281 Ok\r\n" if state["in"] else b"481 no\r\n"
        if word_ == b"POST":
            if not state["in"]:
                return b"480 Authentication required\r\n"
            state["article"] = post.startswith(b"340")
            return post
        if word_ == b"QUIT":
            return BYE
        return b"500 What?\r\n"

    return respond


def posted_articles(received: bytes) -> list:
    """The articles that followed each POST and its 340, as sent."""
    articles = []
    at = 0
    while (start := received.find(b"POST\r\n", at)) >= 0:
        start += 6
        end = received.find(b"\r\n.\r\n", start)
        if end < 0 or received[start:].startswith((b"QUIT", b"POST", b"AUTHINFO")):
            at = start
            continue
        articles.append(received[start:end + 5])
        at = end + 5
    return articles


@unittest.skipIf(WINE, "the Windows console is driven by test_windows_console")
class Post(StandInEditor, TessavarTestCase):
    def setUp(self):
        super().setUp()
        self.terminals = []
        self.set_up_editor()
        self.dead = os.path.join(self.home, "dead.article")

    def tearDown(self):
        for terminal in self.terminals:
            terminal.close()
        super().tearDown()

    def start(self, server, locale="C.UTF-8", **env_changes):
        env = self.poster_env(locale)
        for name, value in env_changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.server = self.serve(server)
        terminal = Terminal(self.workdir, env)
        self.terminals.append(terminal)
        terminal.wait_for(b">")
        terminal.type_echoed(b"logon 127.0.0.1\n")
        terminal.wait_for(b"\r\n>")
        at = terminal.type_echoed(b"group fj.test\n")
        terminal.wait_for(b"fj.test>", at)
        return terminal

    def seen(self) -> bytes:
        with open(self.plan + ".seen", "rb") as f:
            return f.read()

    def end(self, terminal) -> bytes:
        at = terminal.type_echoed(b"quit\n")
        terminal.wait_for(b">", at)
        terminal.type_echoed(b"exit\n")
        terminal.finish()
        return self.server.received()

    def command_and_answer(self, terminal, command: bytes, answer: bytes) -> bytes:
        """Runs `command`, answers the question with `answer`, and returns
        what the reader showed up to its next prompt."""
        at = terminal.type_echoed(command)
        asked = terminal.wait_for(QUESTION, at)
        end = terminal.wait_for(b"fj.test>", terminal.type_echoed(answer))
        return terminal.output[at:asked] + terminal.output[asked:end]

    def test_a_japanese_article_goes_as_iso_2022_jp_with_encoded_words(self):
        terminal = self.start(news_server())
        self.edit([["Subject: \n", "Subject: テスト投稿\n"], ["\n\n\n", "\n\nこんにちは、世界。\n.dot\n"]])
        shown = self.command_and_answer(terminal, b"post\n", b"y\n")
        self.assertEqual(self.seen(), "Newsgroups: fj.test\nSubject: \nFrom: 山田 太郎 <taro@example.jp>\n\n\n".encode())
        with open(self.plan + ".mode") as f:
            self.assertEqual(f.read(), "0o600")
        # The article as it will appear, in the reading view.
        self.assertIn("Subject: テスト投稿\r\n".encode(), shown)
        self.assertIn("こんにちは、世界。\r\n.dot\r\n".encode(), shown)
        self.assertIn("投稿しました: <new@example.jp>".encode(), shown)
        self.assertNotIn(IN_UTF8, shown)
        article = (b"Newsgroups: fj.test\r\nSubject: " + word(iso("テスト投稿")) + b"\r\n" + FROM_ISO + MIME_ISO +
                   iso("こんにちは、世界。") + b"\r\n..dot\r\n.\r\n")
        received = self.end(terminal)
        self.assertEqual(posted_articles(received), [article])
        self.assertTrue(all(b < 0x80 for b in received))
        self.assertFalse(os.path.exists(self.dead))
        self.assertEqual([name for name in os.listdir(self.workdir) if name.startswith("tessavar-")], [])

    def test_a_body_outside_iso_2022_jp_goes_as_utf_8_and_says_so(self):
        terminal = self.start(news_server())
        self.edit([["Subject: \n", "Subject: 丸数字\n"], ["\n\n\n", "\n\n①と㈱と😀\n"]])
        shown = self.command_and_answer(terminal, b"post\n", b"y\n")
        self.assertIn(IN_UTF8, shown)
        self.assertLess(shown.find(IN_UTF8), shown.find(QUESTION))
        article = (b"Newsgroups: fj.test\r\nSubject: " + word("丸数字".encode(), b"UTF-8") + b"\r\n"
                   b"From: " + word("山田 太郎".encode(), b"UTF-8") + b" <taro@example.jp>\r\n" + MIME_UTF8 +
                   "①と㈱と😀".encode() + b"\r\n.\r\n")
        self.assertEqual(posted_articles(self.end(terminal)), [article])

    def test_a_follow_up_and_a_follow_up_to_it(self):
        with open(os.path.join(self.home, ".signature"), "w") as f:
            f.write("山田\n")
        terminal = self.start(news_server({1: PARENT, 2: CHILD}))
        self.edit([["> 教えてください。\n", "> 教えてください。\n\nはい。\n"]])
        self.command_and_answer(terminal, b"followup 1\n", b"y\n")
        self.assertEqual(self.seen().decode(),
                         "Newsgroups: fj.test\nSubject: Re: 質問です\nFrom: 山田 太郎 <taro@example.jp>\n\n"
                         "In article <1@example.jp>, 鈴木 花子 <hanako@example.jp> wrote:\n"
                         "> 教えてください。\n\n\n-- \n山田\n")
        self.edit([["> ok\n", "> ok\n\nどうも。\n"]])
        self.command_and_answer(terminal, b"followup 2\n", b"yes\n")
        self.assertEqual(self.seen().decode().split("\n")[:6],
                         ["Newsgroups: fj.test", "Subject: Re: 質問です", "From: 山田 太郎 <taro@example.jp>", "",
                          "In article <2@example.jp>, taro@example.jp wrote:", "> ok"])
        first = (b"Newsgroups: fj.test\r\nSubject: Re: " + word(iso("質問です")) + b"\r\n" + FROM_ISO +
                 b"References: <1@example.jp>\r\n" + MIME_ISO +
                 b"In article <1@example.jp>, " + iso("鈴木 花子") + b" <hanako@example.jp> wrote:\r\n"
                 b"> " + iso("教えてください。") + b"\r\n\r\n" + iso("はい。") + b"\r\n\r\n\r\n-- \r\n" +
                 iso("山田") + b"\r\n.\r\n")
        second = (b"Newsgroups: fj.test\r\nSubject: Re: " + word(iso("質問です")) + b"\r\n" + FROM_ISO +
                  b"References: <1@example.jp> <2@example.jp>\r\n" + MIME_ISO +
                  b"In article <2@example.jp>, taro@example.jp wrote:\r\n> ok\r\n\r\n" + iso("どうも。") +
                  b"\r\n\r\n\r\n-- \r\n" + iso("山田") + b"\r\n.\r\n")
        self.assertEqual(posted_articles(self.end(terminal)), [first, second])

    def test_a_refused_article_is_kept_in_dead_article(self):
        terminal = self.start(news_server(posted=b"441 437 Duplicate article\r\n"))
        self.edit([["Subject: \n", "Subject: dup\n"], ["\n\n\n", "\n\nbody\n"]])
        shown = self.command_and_answer(terminal, b"post\n", b"y\n")
        self.assertIn(b"441 437 Duplicate article\r\n" + REFUSED + b"\r\n" + SAVED + self.dead.encode(), shown)
        draft = "Newsgroups: fj.test\nSubject: dup\nFrom: 山田 太郎 <taro@example.jp>\n\nbody\n".encode()
        with open(self.dead, "rb") as f:
            self.assertEqual(f.read(), draft + b"\n")
        self.assertEqual(stat.S_IMODE(os.stat(self.dead).st_mode), 0o600)
        self.assertEqual(len(posted_articles(self.end(terminal))), 1)

    def test_an_unchanged_draft_and_an_answer_of_no_post_nothing(self):
        terminal = self.start(news_server())
        self.edit([])
        at = terminal.type_echoed(b"post\n")
        terminal.wait_for(UNCHANGED + b"\r\nfj.test>", at)
        self.assertFalse(os.path.exists(self.dead))
        self.edit([["Subject: \n", "Subject: no\n"], ["\n\n\n", "\n\nbody\n"]])
        shown = self.command_and_answer(terminal, b"post\n", b"n\n")
        self.assertIn(CANCELLED + b"\r\n" + SAVED, shown)
        with open(self.dead, "rb") as f:
            self.assertIn(b"Subject: no\n", f.read())
        self.assertNotIn(b"POST", self.end(terminal))

    def test_a_wide_line_is_warned_of_and_a_line_past_998_bytes_refused(self):
        terminal = self.start(news_server())
        # 39 kanji and one letter are 79 columns; one letter more is 80.
        self.edit([["Subject: \n", "Subject: w\n"], ["\n\n\n", "\n\n" + "字" * 39 + "a\n" + "字" * 39 + "ab\n"]])
        shown = self.command_and_answer(terminal, b"post\n", b"n\n")
        self.assertIn(WIDE_LINE + b"\r\n", shown)
        self.assertLess(shown.find(WIDE_LINE), shown.find(QUESTION))
        os.remove(self.dead)
        # 998 bytes on the wire go; 999 are refused, and the draft is kept.
        self.edit([["Subject: \n", "Subject: w\n"], ["\n\n\n", "\n\n" + "x" * 998 + "\n"]])
        self.command_and_answer(terminal, b"post\n", b"y\n")
        self.edit([["Subject: \n", "Subject: w\n"], ["\n\n\n", "\n\nok\n" + "x" * 999 + "\n"]])
        at = terminal.type_echoed(b"post\n")
        terminal.wait_for(TOO_LONG + b"\r\n" + SAVED, at)
        with open(self.dead, "rb") as f:
            self.assertIn(b"x" * 999 + b"\n", f.read())
        articles = posted_articles(self.end(terminal))
        self.assertEqual(len(articles), 1)
        self.assertIn(b"\r\n" + b"x" * 998 + b"\r\n", articles[0])

    def test_an_editor_that_fails_posts_nothing_and_keeps_a_changed_draft(self):
        terminal = self.start(news_server())
        self.edit([["Subject: \n", "Subject: s\n"]], status=1)
        at = terminal.type_echoed(b"post\n")
        terminal.wait_for(EDITOR_FAILED + self.editor.encode() + b"\r\n" + SAVED, at)
        self.assertNotIn(b"POST", self.end(terminal))

    def test_without_name_and_email_the_system_names_the_author(self):
        import pwd
        import socket
        entry = pwd.getpwuid(os.getuid())
        address = "%s@%s" % (entry.pw_name, socket.gethostname())
        name = entry.pw_gecos.split(",")[0]
        terminal = self.start(news_server(), NAME="only a name", EMAIL=None, ORGANIZATION="例の組織")
        self.edit([])
        terminal.wait_for(UNCHANGED, terminal.type_echoed(b"post\n"))
        self.assertEqual(self.seen().decode().split("\n")[2:4],
                         ["From: " + ("%s <%s>" % (name, address) if name else address), "Organization: 例の組織"])
        self.end(terminal)

    def test_ctrl_c_in_the_editor_is_the_editors(self):
        terminal = self.start(news_server())
        self.edit([["Subject: \n", "Subject: s\n"], ["\n\n\n", "\n\nb\n"]], interrupt=True)
        self.command_and_answer(terminal, b"post\n", b"y\n")
        self.assertEqual(len(posted_articles(self.end(terminal))), 1)

    def test_only_quoted_text_posts_nothing(self):
        terminal = self.start(news_server({1: PARENT}))
        self.edit([["> 教えてください。\n\n", "> 教えてください。\n"]])
        at = terminal.type_echoed(b"followup 1\n")
        terminal.wait_for(ONLY_QUOTED + b"\r\n" + SAVED, at)
        self.assertNotIn(b"POST", self.end(terminal))

    def test_without_a_connection_post_and_followup_say_how_to_connect_and_open_no_editor(self):
        terminal = Terminal(self.workdir, self.poster_env())
        self.terminals.append(terminal)
        terminal.wait_for(b">")
        for command in (b"post\n", b"followup 1\n"):
            at = terminal.type_echoed(command)
            end = terminal.wait_for(b"\r\n>", at)
            self.assertEqual(terminal.output[at:end], NOT_CONNECTED + b"\r\n>", command)
        self.assertFalse(os.path.exists(self.plan + ".seen"))

    def test_a_480_logs_in_and_posts_again(self):
        terminal = self.start(news_server(login=True))
        self.edit([["Subject: \n", "Subject: s\n"], ["\n\n\n", "\n\nb\n"]])
        at = terminal.type_echoed(b"post\n")
        terminal.wait_for(QUESTION, at)
        at = terminal.type_echoed(b"y\n")
        terminal.wait_for(b"480 Authentication required\r\n", at)
        terminal.wait_for(b"(y/n): ", at)
        at = terminal.type_echoed(b"y\n")
        terminal.wait_for("ユーザー名: ".encode(), at)
        at = terminal.type_echoed(b"alice\n")
        terminal.answer_unseen("パスワード: ".encode(), b"secret\n", at)
        terminal.wait_for(b"fj.test>", terminal.wait_for("投稿しました: <new@example.jp>".encode(), at))
        received = self.end(terminal)
        # After the login the capabilities are read again (RFC 4643), then the
        # article goes.
        self.assertIn(b"POST\r\nAUTHINFO USER alice\r\nAUTHINFO PASS secret\r\nCAPABILITIES\r\nPOST\r\n", received)
        self.assertEqual(len(posted_articles(received)), 1)

    def test_followup_to_poster_posts_nothing_and_opens_no_editor(self):
        terminal = self.start(news_server({1: b"Followup-To: poster\r\n" + PARENT}))
        at = terminal.type_echoed(b"followup 1\n")
        terminal.wait_for(TO_POSTER, at)
        self.assertFalse(os.path.exists(self.plan + ".seen"))
        self.end(terminal)

    def test_a_server_that_allows_no_posting_is_named_before_the_editor(self):
        terminal = self.start(news_server(greeting=b"201 news ready, no posting\r\n"))
        self.edit([])
        at = terminal.type_echoed(b"post\n")
        terminal.wait_for(UNCHANGED, terminal.wait_for(NOT_ALLOWED, at))
        self.end(terminal)

    def test_a_shift_jis_terminal_gets_a_shift_jis_draft_and_editor_with_spaces_runs_by_the_shell(self):
        terminal = self.start(news_server(), locale="C", VISUAL=None,
                              EDITOR=sys.executable + " " + self.editor)
        self.edit([["Subject: \n", "Subject: 漢字\n"], ["\n\n\n", "\n\n本文\n"]], encoding="cp932")
        at = terminal.type_echoed(b"post\n")
        terminal.wait_for(sjis("この記事を投稿しますか (y/n): "), at)
        terminal.wait_for(b"fj.test>", terminal.type_echoed(b"y\n"))
        self.assertEqual(self.seen(), sjis("Newsgroups: fj.test\nSubject: \nFrom: 山田 太郎 <taro@example.jp>\n\n\n"))
        article = (b"Newsgroups: fj.test\r\nSubject: " + word(iso("漢字")) + b"\r\n" + FROM_ISO + MIME_ISO +
                   iso("本文") + b"\r\n.\r\n")
        self.assertEqual(posted_articles(self.end(terminal)), [article])


# tests/e2e/windows/console_screen.cpp and stand_in_editor.cpp, built for
# Windows.
CONSOLE_SCREEN = os.environ.get("TESSAVAR_CONSOLE_SCREEN", "")
STAND_IN_EDITOR = os.environ.get("TESSAVAR_STAND_IN_EDITOR", "")


@unittest.skipUnless(WINE and CONSOLE_SCREEN and STAND_IN_EDITOR, "for the Windows build, under Wine with its helpers")
class AtTheWindowsConsole(TessavarTestCase):
    def test_a_japanese_article_is_drafted_in_code_page_932_and_posted(self):
        server = self.serve(news_server())
        self.write("subject.txt", sjis("テスト投稿"))
        self.write("body.txt", sjis("こんにちは、世界。") + b"\n")
        self.write("input.txt", b"logon 127.0.0.1\ngroup fj.test\npost\ny\nquit\nexit\n")
        env = dict(os.environ, VISUAL="Z:" + STAND_IN_EDITOR.replace("/", "\\"), NAME="Taro Yamada",
                   EMAIL="taro@example.jp")
        subprocess.run([WINE, CONSOLE_SCREEN, "--type", "screen.txt", "input.txt", BINARY], cwd=self.workdir,
                       env=env, timeout=120, check=True)
        with open(os.path.join(self.workdir, "draft-seen.txt"), "rb") as f:
            self.assertEqual(f.read().replace(b"\r\n", b"\n"),
                             b"Newsgroups: fj.test\nSubject: \nFrom: Taro Yamada <taro@example.jp>\n\n\n")
        with open(os.path.join(self.workdir, "screen.txt"), encoding="utf-8") as f:
            rows = f.read().rstrip("\n").split("\n")[1:]
        self.assertIn("Subject: テスト投稿", rows)
        self.assertIn("こんにちは、世界。", rows)
        self.assertIn("この記事を投稿しますか (y/n): y", rows)
        self.assertIn("投稿しました: <new@example.jp>", rows)
        article = (b"Newsgroups: fj.test\r\nSubject: " + word(iso("テスト投稿")) + b"\r\n"
                   b"From: Taro Yamada <taro@example.jp>\r\n" + MIME_ISO + iso("こんにちは、世界。") + b"\r\n.\r\n")
        self.assertEqual(posted_articles(server.received()), [article])


class WithoutTerminal(TessavarTestCase):
    def test_post_and_followup_need_a_terminal(self):
        server = self.serve([GREETING, BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\npost fj.test\nfollowup 1\nquit\n")
        self.assertConsole(result, b">200 news ready\n>" + NEEDS_TERMINAL + b">" + NEEDS_TERMINAL + b">205 bye\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")


if __name__ == "__main__":
    unittest.main()
