"""group with the real binary: the prompt takes the typed name; reply lines
around the console's joined line length."""

from harness import BYE, GREETING, TessavarTestCase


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
        server = self.serve([GREETING, b"211 1 1 1 g\r\n", BYE])
        result = self.run_tessavar(b"group g\nlogon 127.0.0.1\ngroup g\nquit\n")
        self.assertConsole(result, b">\n>200 news ready\n>211 1 1 1 g\ng>205 bye\n>")
        # The group before the logon sent nothing.
        self.assertEqual(server.received(), b"GROUP g\r\nQUIT\r\n")

    def test_reply_lines_around_the_joined_line_length_are_printed_whole(self):
        # Lines up to 1023 bytes go to the console joined with their end in
        # one write; longer ones go as they are, their end after them.
        lines = [b"211 1 1 1 " + b"g" * (n - 11) + b"z" for n in (1023, 1024, 1025)]
        server = self.serve([GREETING] + [line + b"\r\n" for line in lines] + [BYE])
        result = self.run_tessavar(b"logon 127.0.0.1\n" + b"group g\n" * len(lines))
        self.assertConsole(result, b">200 news ready\n>" + b"g>".join(line + b"\n" for line in lines) + b"g>")
        self.assertEqual(server.received(), b"GROUP g\r\n" * len(lines) + b"QUIT\r\n")
