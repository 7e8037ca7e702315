"""The lines the intro prints on the user's terminal: each fits 80 columns; where the
terminal has no alternate screen the small-terminal notice comes after the final clear,
so that it is still there afterwards; TERM=dumb on a terminal gets one line saying the
intro plays without a picture, and how to get one (a piped or --headless run none)."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402

CLEAR = b"\x1b[2J"
SEQUENCE = re.compile(r"\x1b(\[[?]?[0-9;]*[A-Za-z@]|.)")
DUMB = b"intro: TERM=dumb: playing without a picture; TERM=xterm-256color shows one"


def text_lines(out):
    """The lines of plain text in `out`, each control sequence taken as a line break."""
    text = SEQUENCE.sub("\n", out.decode(errors="replace"))
    return [line for line in text.split("\n") if line.strip()]


class NoticesTest(unittest.TestCase):
    def test_without_an_alternate_screen_the_notice_follows_the_final_clear(self):
        for term in ("vt220", "ansi"):
            # ansi's entry says it has no alternate screen; without terminfo its name
            # says nothing.
            if term == "ansi" and not skips.cases_need_part(self, "TERMINFO"):
                continue
            with self.subTest(term):
                pid, master = harness.spawn(harness.intro_command(headless=False),
                                            rows=24, columns=80, env_extra={"TERM": term})
                out, status, _ = harness.run(pid, master)
                self.assertEqual(os.WEXITSTATUS(status), 0)
                self.assertNotIn(b"\x1b[?1049h", out)
                first_clear, last_clear = out.find(CLEAR), out.rfind(CLEAR)
                self.assertNotIn(b"smaller than 80x25", out[:first_clear],
                                 "not said where the first frame clears it at once")
                after = out[last_clear + len(CLEAR):]
                self.assertIn(b"intro: the terminal was 80x24, smaller than 80x25: "
                              b"the screen was cut to fit\r\n"
                              b"intro: to see all of it, make the window 25 rows or more", after)

    def test_every_line_fits_80_columns(self):
        for rows, columns in ((24, 80), (20, 60), (100, 1000)):
            with self.subTest(rows=rows, columns=columns):
                pid, master = harness.spawn(harness.intro_command(headless=False),
                                            rows=rows, columns=columns)
                out, _, _ = harness.run(pid, master)
                enter, leave = out.find(b"\x1b[?1049h"), out.rfind(b"\x1b[?1049l")
                for line in text_lines(out[:enter] + out[leave:]):
                    self.assertLessEqual(len(line.rstrip("\r")), 80, line)

    def test_term_dumb_on_a_terminal_says_how_to_get_a_picture(self):
        pid, master = harness.spawn(harness.intro_command(headless=False),
                                    env_extra={"TERM": "dumb"})
        out, status, _ = harness.run(pid, master)
        self.assertEqual(os.WEXITSTATUS(status), 0)
        self.assertEqual(out, DUMB + b"\r\n", "that line and nothing else")
        self.assertLessEqual(len(DUMB), 80)
        # Asked for, or with no terminal to show it on: nothing to say.
        pid, master = harness.spawn(harness.intro_command(), env_extra={"TERM": "dumb"})
        out, _, _ = harness.run(pid, master)
        self.assertEqual(out, b"")
        env = dict(os.environ, TERM="dumb")
        piped = subprocess.run(harness.intro_command(headless=False),
                               capture_output=True, env=env, timeout=60)
        self.assertEqual((piped.returncode, piped.stdout, piped.stderr), (0, b"", b""))


if __name__ == "__main__":
    unittest.main()
