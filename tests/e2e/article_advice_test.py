"""An article written as people write it today (LF line ends, UTF-8, a long line) is read
by the DOS rules as before, and one line after the run says what was found and how to
convert it; the conversion it names, done by the real tools, gives back the sample's
screen. An error 9 that a cut long line caused is explained as such."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402
from harness import DISK  # noqa: E402

LF = "R2.ASC: LF line ends, not CR LF; convert: unix2dos"
UTF8 = "R2.ASC: UTF-8, not CP437; convert: iconv -f UTF-8 -t CP437"
BOTH = "R2.ASC: LF line ends, UTF-8; convert: iconv -f UTF-8 -t CP437 | unix2dos"


def tool(*argv, stdin=None):
    return subprocess.run(argv, input=stdin, capture_output=True, check=True).stdout


class ArticleAdviceTest(harness.DiskTest):
    def setUp(self):
        super().setUp()
        with open(os.path.join(DISK, "R2.ASC"), "rb") as f:
            self.sample = f.read()

    def play(self, article, *options):
        """Status, standard error's lines and the final screen of a headless run."""
        self.article(article)
        self.sample_module()
        shot = self.path("screen.bin")
        done = self.run_intro("--screenshot", shot, *options)
        with open(shot, "rb") as f:
            screen = f.read()
        return done.returncode, done.stderr.decode().splitlines(), screen

    def test_the_line_names_what_was_found_and_its_conversion_undoes_it(self):
        skips.need_tools(self, "dos2unix", "unix2dos", "dos2unix")
        _, quiet, sample_screen = self.play(self.sample)
        self.assertEqual(quiet, [])
        lf = tool("dos2unix", stdin=self.sample)
        utf8 = tool("iconv", "-f", "CP437", "-t", "UTF-8", stdin=self.sample)
        rows = [
            ("LF line ends", lf, LF, lambda b: tool("unix2dos", stdin=b)),
            ("UTF-8", utf8, UTF8, lambda b: tool("iconv", "-f", "UTF-8", "-t", "CP437", stdin=b)),
            ("both", tool("dos2unix", stdin=utf8), BOTH,
             lambda b: tool("unix2dos", stdin=tool("iconv", "-f", "UTF-8", "-t", "CP437",
                                                    stdin=b))),
        ]
        for what, article, advice, convert in rows:
            with self.subTest(what):
                status, lines, screen = self.play(article)
                self.assertEqual(status, 0, lines)
                self.assertEqual(lines, [f"intro: {advice}"])
                self.assertNotEqual(screen, sample_screen)
                status, lines, screen = self.play(convert(article))
                self.assertEqual((status, lines), (0, []))
                self.assertEqual(screen, sample_screen)

    def test_a_latin1_article_is_advised_on_and_its_conversion_gives_code_page_437(self):
        dutch = "Een \u00e9\u00e9n-tweetje in het caf\u00e9 bij de ru\u00efne\r\n" * 3
        latin1 = dutch.encode("latin-1")
        status, lines, screen = self.play(latin1)
        self.assertEqual(status, 0, lines)
        self.assertEqual(lines, ["intro: R2.ASC: Latin-1, not CP437; convert: iconv -f LATIN1 "
                                 "-t CP437"])
        converted = tool("iconv", "-f", "LATIN1", "-t", "CP437", stdin=latin1)
        self.assertEqual(converted, dutch.encode("cp437"))
        _, quiet, cp437_screen = self.play(converted)
        self.assertEqual(quiet, [])
        self.assertNotEqual(screen, cp437_screen)

    def test_an_error_9_of_a_cut_line_says_so(self):
        lines = b"".join(b"line %d\r\n" % i for i in range(19))
        rows = [
            ("a line of 600 bytes", lines + b"x" * 600 + b"\r\n",
             "R2.ASC: a 600-byte line, cut at 255; split long lines",
             "has a line of 255 bytes or more, which the intro cuts into lines of its own"),
            ("21 lines", lines + b"one\r\ntwo\r\n", None, "has more than the 20 lines"),
        ]
        for what, article, advice, meaning in rows:
            with self.subTest(what):
                status, err, _ = self.play(article)
                self.assertEqual(status, 1)
                self.assertIn("intro: Error 9  at pgm-ctr: 544", err)
                self.assertIn(meaning, err[-1])
                if advice:
                    self.assertIn(f"intro: {advice}", err)
                else:
                    self.assertEqual(len(err), 2, err)


if __name__ == "__main__":
    sys.exit(unittest.main())
