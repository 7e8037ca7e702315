"""A locale whose character set is not UTF-8 (LANG=C, a Latin-1 locale made with
localedef): no byte goes to the terminal that the set does not have. The frame's lines go
through the terminal's line-drawing set, the letters the set has are themselves, one line
before the first frame says so, and screenshots stay UTF-8."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402

SEQUENCE = re.compile(rb"\x1b(\[[?]?[0-9;]*[A-Za-z@]|[()][0-9A-Z]|.)|[\x0e\x0f]")
LINES_ON, LINES_OFF = b"\x1b(0", b"\x1b(B"  # xterm's smacs and rmacs


def run(env_extra, *args):
    pid, master = harness.spawn(harness.intro_command(*args, headless=False),
                                env_extra={"TERM": "xterm-256color", **env_extra})
    out, status, _ = harness.run(pid, master)
    return os.WEXITSTATUS(status), out


def plain_text(out, encoding):
    """What the terminal shows as text, in `encoding`, sequences taken out."""
    return SEQUENCE.sub(b"\n", out).decode(encoding)


class CharacterSetTest(unittest.TestCase):
    def check_lines_drawn_with_the_line_drawing_set(self, out):
        restore = out.rfind(LINES_OFF + b"\x1b[?2026l")
        self.assertGreater(restore, 0, "the restore switches the lines off too")
        frames = out[out.find(b"\x1b[?1049h"):restore]
        self.assertIn(LINES_ON + b"x", frames, "the window's side")
        self.assertRegex(frames, rb"lq{40,}k", "the top of a framed window")
        self.assertEqual(frames.count(LINES_ON), frames.count(LINES_OFF), "switched back")
        for frame in frames.split(b"\x1b[?2026l")[:-1]:
            last_on, last_off = frame.rfind(LINES_ON), frame.rfind(LINES_OFF)
            self.assertLessEqual(last_on, last_off, "each frame ends in the terminal's own set")

    def test_lang_c_gets_ascii_and_the_line_drawing_set(self):
        with tempfile.TemporaryDirectory() as scratch:
            shot = os.path.join(scratch, "shot.txt")
            status, out = run({"LANG": "C"}, "--screenshot", shot)
            self.assertEqual(status, 0)
            self.assertEqual([b for b in out if b >= 0x80], [], "nothing outside ASCII")
            self.assertTrue(out.startswith(b"intro: drawn in the locale's ASCII; "
                                           b"LANG=C.UTF-8 draws the exact glyphs\r\n"))
            self.check_lines_drawn_with_the_line_drawing_set(out)
            text = plain_text(out, "ascii")
            self.assertIn("ideeen voor nieuwe rubrieken", text, "letters without accents")
            with open(shot, encoding="utf-8") as f:
                screenshot = f.read()
            self.assertIn("kopie\u00ebn", screenshot, "the screenshot stays UTF-8")
            self.assertIn("\u2554\u2550", screenshot)

    def test_a_latin1_locale_gets_its_own_letters(self):
        if not os.path.exists("/usr/share/i18n/locales/nl_NL"):
            skips.skip(self, "locales", "no locale sources for localedef")
        with tempfile.TemporaryDirectory() as locales:
            made = subprocess.run(["localedef", "-i", "nl_NL", "-f", "ISO-8859-1",
                                   os.path.join(locales, "nl_NL.ISO-8859-1")],
                                  capture_output=True, text=True)
            self.assertEqual(made.returncode, 0, made.stderr)
            status, out = run({"LANG": "nl_NL.ISO-8859-1", "LOCPATH": locales})
        self.assertEqual(status, 0)
        high = {b for b in out if b >= 0x80}
        self.assertTrue(high, "the article's accented letters")
        self.assertTrue(all(b >= 0xA0 for b in high), f"only Latin-1's letters: {high}")
        self.assertTrue(out.startswith(b"intro: drawn in the locale's ISO-8859-1; "))
        self.check_lines_drawn_with_the_line_drawing_set(out)
        text = plain_text(out, "latin-1")
        self.assertIn("idee\u00ebn voor nieuwe rubrieken", text)
        self.assertIn("caf\u00e9", text)
        self.assertNotIn("\u00c3", text, "no UTF-8 read as Latin-1")

    def test_a_utf8_locale_changes_nothing(self):
        status, out = run({"LANG": "C.UTF-8"})
        self.assertEqual(status, 0)
        self.assertNotIn(LINES_ON, out)
        self.assertIn("\u2554\u2550".encode(), out)
        self.assertNotIn(b"locale", out)


if __name__ == "__main__":
    unittest.main()
