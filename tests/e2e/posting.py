"""What the post tests share, with the scripted server and with INN: the
stand-in editor that edits a draft as a person would, the environment of a
reader that posts with it, and the encoded forms of what is typed."""

import base64
import json
import os

QUESTION = "この記事を投稿しますか (y/n): ".encode()

# The editor: records the draft it was given and the file's mode, then
# makes the replacements of the plan, in the draft's character set, and ends
# with the plan's status.
EDITOR = r"""#!/usr/bin/env python3
import json, os, signal, stat, sys
path = sys.argv[1]
plan_path = os.environ["EDIT_PLAN"]
with open(plan_path) as f:
    plan = json.load(f)
if plan.get("interrupt"):
    # Ctrl-C and Ctrl-\ typed in the editor reach the reader's process
    # group too.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGQUIT, signal.SIG_IGN)
    os.killpg(os.getpgrp(), signal.SIGINT)
    os.killpg(os.getpgrp(), signal.SIGQUIT)
with open(path, "rb") as f:
    data = f.read()
with open(plan_path + ".seen", "wb") as f:
    f.write(data)
with open(plan_path + ".mode", "w") as f:
    f.write(oct(stat.S_IMODE(os.stat(path).st_mode)))
text = data.decode(plan.get("encoding", "utf-8"))
for old, new in plan.get("replace", []):
    assert old in text, (old, text)
    text = text.replace(old, new, 1)
with open(path, "wb") as f:
    f.write(text.encode(plan.get("encoding", "utf-8")))
sys.exit(plan.get("exit", 0))
"""


def iso(text: str) -> bytes:
    return text.encode("iso2022_jp")


def word(data: bytes, charset=b"ISO-2022-JP") -> bytes:
    """One B encoded word of `data`."""
    return b"=?" + charset + b"?B?" + base64.b64encode(data) + b"?="


FROM_ISO = b"From: " + word(iso("山田 太郎")) + b" <taro@example.jp>\r\n"
MIME_ISO = b"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
MIME_UTF8 = b"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"


class StandInEditor:
    """For a TessavarTestCase: the stand-in editor in the test's folder, the
    file of its plan and a home folder (set_up_editor), and the environment
    of a reader that posts with them as 山田 太郎 <taro@example.jp>."""

    def set_up_editor(self):
        self.editor = os.path.join(self.workdir, "editor.py")
        with open(self.editor, "w") as f:
            f.write(EDITOR)
        os.chmod(self.editor, 0o755)
        self.plan = os.path.join(self.workdir, "plan.json")
        self.home = os.path.join(self.workdir, "home")
        os.mkdir(self.home)

    def poster_env(self, locale="C.UTF-8"):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env.update(LC_ALL=locale, HOME=self.home, VISUAL=self.editor, EDIT_PLAN=self.plan,
                   NAME="山田 太郎", EMAIL="taro@example.jp", TMPDIR=self.workdir)
        env.pop("ORGANIZATION", None)
        # The view as a terminal gets it, whatever an earlier test file of
        # the same run set for its own.
        env.pop("TESSAVAR_VIEW", None)
        return env

    def edit(self, replace, encoding="utf-8", status=0, interrupt=False):
        """The plan of the editor's next run: the replacements, in the
        draft's character set, and its exit status."""
        with open(self.plan, "w") as f:
            json.dump({"replace": replace, "encoding": encoding, "exit": status, "interrupt": interrupt}, f)
