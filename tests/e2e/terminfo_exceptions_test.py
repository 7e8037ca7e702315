"""The exceptions to what terminfo entries declare, held against the real program where
CI has it: tmux, whose entry is GNU screen's, erases characters (ECH) in the current
background colour, as the intro then draws for it."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import skips  # noqa: E402

# Ten cells erased in blue with ECH, then an x in the default colours after them.
ERASE_IN_BLUE = "printf '\\033[44m\\033[10X\\033[0m\\033[11Gx'; sleep 5"


class TerminfoExceptionsTest(unittest.TestCase):
    def test_tmux_erases_characters_in_the_current_background(self):
        skips.need_tools(self, "tmux", "tmux")
        socket = f"intro-bce-{os.getpid()}"
        tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("TMUX", None)
        subprocess.run([*tmux, "new-session", "-d", "-x", "40", "-y", "5", "sh", "-c",
                        ERASE_IN_BLUE], check=True, env=env)
        try:
            deadline = time.time() + 10
            shown = ""
            while "x" not in shown and time.time() < deadline:
                time.sleep(0.1)
                shown = subprocess.run([*tmux, "capture-pane", "-p", "-e"], check=True,
                                       capture_output=True, text=True, env=env).stdout
        finally:
            subprocess.run([*tmux, "kill-server"], capture_output=True, env=env)
        first = shown.splitlines()[0]
        self.assertEqual(first, "\x1b[44m" + " " * 10 + "\x1b[49mx", repr(first))


if __name__ == "__main__":
    unittest.main()
