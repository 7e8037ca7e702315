"""Screenshots for art viewers: --sauce gives .bin, .ans and .xb the SAUCE record, the
.xb carries the font it was drawn with, and ansilove (where it is installed) draws each at
the VGA's size instead of its 160-column default."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402
from harness import run_intro  # noqa: E402


def psf2_font():
    """A PSF2 font without a Unicode table whose glyph n is n in every row, so the .xb's
    font can be told from any other."""
    header = struct.pack("<4s7I", b"\x72\xb5\x4a\x86", 0, 32, 0, 256, 16, 16, 8)
    return header + b"".join(bytes([n]) * 16 for n in range(256))


def sauce_of(data):
    """The fields of the SAUCE record at the end of `data`, by their offsets."""
    assert data[-129] == 0x1A, data[-129:]
    r = data[-128:]
    return {"id": r[0:7], "title": r[7:42].rstrip(b" "), "size": struct.unpack("<I", r[90:94])[0],
            "type": (r[94], r[95]), "width": struct.unpack("<HH", r[96:100]),
            "flags": r[105], "font": r[106:128].rstrip(b"\0")}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class ArtViewerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="intro-art-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, True)
        cls.disk = os.path.join(cls.dir, "KORMB7")
        shutil.copytree(harness.DISK, cls.disk)
        cls.font = os.path.join(cls.dir, "font.psf")
        with open(cls.font, "wb") as f:
            f.write(psf2_font())
        cls.shots = {}
        for sauce in (False, True):
            names = {e: os.path.join(cls.dir, f"{'art' if sauce else 'plain'}.{e}")
                     for e in ("bin", "ans", "xb")}
            done = run_intro(*(["--sauce"] if sauce else []), "--font", cls.font,
                             *sum((["--screenshot", n] for n in names.values()), []),
                             disk=cls.disk)
            assert done.returncode == 0, done.stderr
            cls.shots[sauce] = names

    def read(self, sauce, ending):
        with open(self.shots[sauce][ending], "rb") as f:
            return f.read()

    def test_without_sauce_bin_and_ans_stay_as_they_were(self):
        self.assertEqual(len(self.read(False, "bin")), 4000)
        self.assertNotIn(b"SAUCE", self.read(False, "ans"))
        self.assertNotIn(b"SAUCE", self.read(False, "xb"))

    def test_each_record_names_the_disk_and_describes_its_file(self):
        bin_ = self.read(True, "bin")
        self.assertEqual(bin_[:4000], self.read(False, "bin"))
        for ending, kind in (("bin", (5, 40)), ("ans", (1, 1)), ("xb", (6, 0))):
            data = self.read(True, ending)
            record = sauce_of(data)
            with self.subTest(ending):
                self.assertEqual(record["id"], b"SAUCE00")
                self.assertEqual(record["title"], b"KORMB7")
                self.assertEqual(record["size"], len(data) - 129)
                self.assertEqual(record["type"], kind)
                self.assertEqual(record["width"], (80, 25))
        # Nothing on the title screen blinks: iCE colours, 9-pixel letters, VGA aspect.
        self.assertEqual(sauce_of(bin_)["flags"], 0x0D)
        self.assertEqual(sauce_of(bin_)["font"], b"IBM VGA")

    def test_xbin_holds_the_font_given_and_the_screens_cells(self):
        xb = self.read(False, "xb")
        self.assertEqual(xb[:5], b"XBIN\x1a")
        self.assertEqual(xb[11 + 48:11 + 48 + 4096], psf2_font()[32:])
        self.assertEqual(xb[11 + 48 + 4096:], self.read(False, "bin"))

    def test_ansi_for_viewers_is_code_page_437(self):
        ans = self.read(True, "ans")
        self.assertIn(bytes([0xBA]), ans)  # the window frame's double line, one byte
        self.assertNotIn("║".encode(), ans)

    def test_ansilove_draws_each_at_the_vgas_size(self):
        skips.need_tools(self, "ansilove", "ansilove")
        cases = [("bin", [], (640, 400)), ("bin", ["-b", "9"], (720, 400)),
                 ("xb", [], (640, 400)),
                 # The record's 9-pixel letters give the width; its aspect stretches the
                 # 400 lines to the 4:3 of the monitor.
                 ("ans", [], (720, 540))]
        for ending, options, size in cases:
            with self.subTest(ending=ending, options=options):
                out = os.path.join(self.dir, f"ansilove-{ending}{len(options)}.png")
                done = subprocess.run(["ansilove", "-S", *options, "-o", out,
                                       self.shots[True][ending]], capture_output=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(png_size(out), size)


if __name__ == "__main__":
    unittest.main(verbosity=2)
