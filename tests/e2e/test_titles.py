"""group, title, titles, searchtitle and article as the console and the log
show them."""

from harness import BYE, CLOSE, GREETING, LOG_STARTED, TessavarTestCase



def head(subject_lines: bytes) -> bytes:
    return b"221 0 <id@x> head\r\nFrom: someone\r\n" + subject_lines + b"Date: today\r\n.\r\n"


class Group(TessavarTestCase):
    def test_selection_sets_the_prompt_to_the_typed_name(self):
        server = self.serve([GREETING, b"211 42 3000 3041 Comp.Lang.C\r\n", b"411 no such group\r\n", BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup comp.lang.c\ngroup nowhere \ngroup\n")
        self.assertConsole(
            result,
            b">200 news ready\n>211 42 3000 3041 Comp.Lang.C\ncomp.lang.c>411 no such group\nnowhere >nowhere >",
        )
        self.assertEqual(server.received(), b"GROUP comp.lang.c\r\nGROUP nowhere \r\nQUIT\r\n")

    def test_group_before_logon_and_quit_resets_the_prompt(self):
        self.serve([GREETING, b"211 1 1 1 g\r\n", BYE])
        result = self.run_tessavar(b"group g\nlogon 127.0.0.1\ngroup g\nquit\n")
        self.assertConsole(result, b">\n>200 news ready\n>211 1 1 1 g\ng>205 bye\n>")

    def test_reply_lines_around_the_joined_line_length_are_printed_whole(self):
        # Lines up to 1023 bytes go to the console joined with their end in
        # one write; longer ones go as they are, their end after them.
        lines = [b"211 1 1 1 " + b"g" * (n - 11) + b"z" for n in (1023, 1024, 1025)]
        self.serve([GREETING] + [line + b"\r\n" for line in lines] + [BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\n" + b"group g\n" * len(lines))
        self.assertConsole(result, b">200 news ready\n>" + b"g>".join(line + b"\n" for line in lines) + b"g>")


class Titles(TessavarTestCase):
    def test_title_prints_subject_refusal_or_empty(self):
        replies = [
            GREETING,
            b"223 1 <a> ok\r\n", head(b"Subject: Re: meeting\r\n"),
            b"423 no such article\r\n",
            b"223 3 <c> ok\r\n", head(b"subject: lower\r\n"),
            b"223 4 <d> ok\r\n", head(b"Subject:tight\r\nSubject: last wins\r\n"),
            BYE,
        ]
        server = self.serve(replies)
        result = self.run_tessavar(b"logon 127.0.0.1\ntitle 1\ntitle 2\ntitle abc\ntitle 4\ntitle\n")
        self.assertConsole(result, b">200 news ready\n> Re: meeting\n>423 no such article\n>\n> last wins\n>>")
        self.assertEqual(
            server.received(), b"STAT 1\r\nHEAD\r\nSTAT 2\r\nSTAT 0\r\nHEAD\r\nSTAT 4\r\nHEAD\r\nQUIT\r\n"
        )

    def test_titles_and_searchtitle_listings_with_log(self):
        subjects = [b"Re: meeting", b"re: lower", None, b"weekly meeting notes"]
        listing = []
        for n, subject in enumerate(subjects, start=1):
            listing += [b"223 %d <m> ok\r\n" % n, head(b"Subject: " + subject + b"\r\n" if subject else b"")]
        refused_head = [b"223 5 <m> ok\r\n", b"420 no current article\r\n"]
        replies = [GREETING, b"211 5 1 5 g\r\n"] + listing + refused_head + listing + refused_head + [BYE]
        self.serve(replies)
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\ngroup g\ntitles\nsearchtitle meeting\n")
        titles = b"1  Re: meeting\n2  re: lower\n3 \n4  weekly meeting notes\n"
        found = b"1  Re: meeting\n4  weekly meeting notes\n"
        self.assertConsole(
            result, b">" + LOG_STARTED + b">200 news ready\n>211 5 1 5 g\ng>" + titles + b"g>" + found + b"g>"
        )
        self.assertEqual(
            result.file("t.log"),
            (b">logon 127.0.0.1\n200 news ready\n>group g\n211 5 1 5 g\ng>titles\n" + titles + b"g>searchtitle meeting\n" + found)
            .replace(b"\n", b"\r\n"),
        )

    def test_searchtitle_is_case_sensitive_and_takes_inner_spaces(self):
        listing = [b"223 1 <m>\r\n", head(b"Subject: Re: weekly  meeting\r\n"),
                   b"223 2 <m>\r\n", head(b"Subject: weekly meeting\r\n")]
        self.serve([GREETING, b"211 2 1 2 g\r\n"] + listing * 2 + [BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\ngroup g\nsearchtitle re\nsearchtitle y m\n")
        self.assertConsole(result, b">200 news ready\n>211 2 1 2 g\ng>g>2  weekly meeting\ng>")


class Article(TessavarTestCase):
    def test_article_on_console_and_without_cr_in_the_log(self):
        article = b"From: a\r\nSubject: s\r\n\r\n..leading dot\r\nbare lf\nCR\rinside\r\n.\r\n"
        self.serve([GREETING, b"220 1 <a> article\r\n" + article, b"220 2 <b>\r\n.\r\n", b"423 no such article\r\n", BYE])
        result = self.run_tessavar(b"log t.log\nlogon 127.0.0.1\narticle 1\narticle 2\narticle abc\narticle\n")
        stored = b"From: a\r\nSubject: s\r\n\r\n..leading dot\r\nbare lf\r\nCR\rinside\r\n.\r\n"
        self.assertConsole(
            result,
            b">" + LOG_STARTED + b">200 news ready\n>" + stored + b"\n>.\r\n\n>423 no such article\n>>",
        )
        self.assertEqual(
            result.file("t.log"),
            b">logon 127.0.0.1\r\n200 news ready\r\n>article 1\r\n"
            b"From: a\r\nSubject: s\r\n\r\n..leading dot\r\nbare lf\r\nCRinside\r\n.\r\n\r\n"
            b">article 2\r\n.\r\n\r\n>article abc\r\n423 no such article\r\n>article\r\n",
        )

    def test_article_cut_off_shows_the_lines_that_arrived_and_the_next_command_runs(self):
        self.serve([GREETING, [b"220 1 <a>\r\nline one\r\nline t", CLOSE]])
        result = self.run_tessavar(b"logon 127.0.0.1\narticle 1\nsearch x\n")
        self.assertConsole(result, b">200 news ready\n>line one\r\n\n>0groups\n>")
