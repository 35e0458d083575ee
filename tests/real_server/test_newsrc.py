"""Read marks against a real news server: next passes over the articles read
and the numbers the group lacks, catchup marks a whole group, and the
newsrc file keeps every other line as it was. The articles expected come
from a second client (nntplib, reference.py)."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from reference import Reference  # noqa: E402
from test_inn import LOGON, RealServerCase  # noqa: E402


def ranges(numbers) -> bytes:
    """The newsrc form of a set of numbers: "1-3,7"."""
    parts, numbers = [], sorted(numbers)
    start = previous = None
    for n in numbers + [None]:
        if start is not None and (n is None or n != previous + 1):
            parts.append(b"%d" % start if start == previous else b"%d-%d" % (start, previous))
            start = None
        if n is not None and start is None:
            start = n
        previous = n
    return b",".join(parts)


class Newsrc(RealServerCase):
    def test_next_and_catchup_mark_and_the_other_lines_stay(self):
        ref = Reference()
        self.refs.append(ref)
        # A group with a hole in its numbering, for next to pass over: what
        # comes before the hole is read already. And another group.
        holed = None
        for name in self.small:
            _, first, last = ref.group(name)
            present = [n for n in range(first, last + 1) if ref.subject(n)[0]]
            hole = next((i for i in range(len(present) - 2) if present[i + 1] - present[i] > 1), None)
            if hole is not None:
                holed = (name, present[: hole + 1], present[hole + 1 : hole + 3])
                break
        self.assertIsNotNone(holed, "no small sample group with a hole")
        name, read, shown = holed
        other = next(n for n in self.small if n != name and ref.group(n)[2] >= 1)
        _, _, other_last = ref.group(other)
        kept = b"options -n all\nfj.comp.lang.c: 1-3,2-5,9\r\njapan.empty:\n"
        self.write("newsrc", kept + b"%s: %s\n" % (name, ranges(read)))
        stdin = (LOGON + b"\ngroup " + name + b"\nnext\nnext\nthread %d\ngroup " % read[0] + other +
                 b"\ncatchup\n")
        result = self.run_tessavar(stdin, timeout=300)
        ref.group(name)
        for number in shown:
            self.assertIn(ref.article(number) + b"\n", result.stdout)
        # The thread comes from INN's overview: the article is in it, with
        # its subject as the overview gives it.
        _, overviews = ref.nntp.over((read[0], read[0]))
        subject = overviews[0][1]["subject"].encode("utf-8", "surrogateescape")
        self.assertRegex(result.stdout, b"%s>%d  *%s\n" % (re.escape(name), read[0], re.escape(subject)))
        self.assertEqual(
            result.file("newsrc"),
            kept + b"%s: %s\n%s! 1-%d\n" % (name, ranges(read + shown), other, other_last),
        )
