"""Screenshots of the monochrome displays (--display mda, hercules, ega-mono, and
NO_COLOR): the .png and the .html show what such a display shows, by the monochrome rule
of the terminal: grey or white glyphs on black, black on grey for reverse video, nothing
for an invisible cell, an underline on the cell's last scan line for foreground 1."""

import gzip
import os
import re
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import png  # noqa: E402
import harness  # noqa: E402
import skips  # noqa: E402
from harness import read_cells  # noqa: E402

BLACK, GREY, WHITE = (0, 0, 0), (0xAA, 0xAA, 0xAA), (0xFF, 0xFF, 0xFF)
HEX = {BLACK: "#000000", GREY: "#aaaaaa", WHITE: "#ffffff"}
CLASS = {BLACK: "f0", GREY: "f7", WHITE: "f15"}
UNDERLINE_LINE = 15
BLANK_CODES = (0x00, 0x20, 0xFF)


def mono(attribute):
    """Glyph colour, background and underline of an attribute on a monochrome display."""
    colours = attribute & 0x77
    if colours == 0x00:
        return BLACK, BLACK, False
    if colours == 0x70:
        return BLACK, GREY, False
    return (WHITE if attribute & 0x08 else GREY), BLACK, (attribute & 0x07) == 0x01


def band_font(path):
    """A PSF2 font whose glyphs are solid on lines 4 to 11, but for the blank codes."""
    solid = bytes(4) + b"\xff" * 8 + bytes(4)
    glyphs = b"".join(bytes(16) if code in BLANK_CODES else solid for code in range(256))
    header = struct.pack("<4s7I", b"\x72\xb5\x4a\x86", 0, 32, 0, 256, 16, 16, 8)
    with gzip.open(path, "wb") as f:
        f.write(header + glyphs)


class MonoScreenshotsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.disk = harness.Disk(prefix="intro-mono-")
        cls.addClassCleanup(cls.disk.close)
        cls.dir = cls.disk.dir
        cls.font = cls.disk.path("band.psf.gz")
        band_font(cls.font)

    def shoot(self, name, options, env_extra=None):
        path = self.disk.path(name)
        done = harness.run_intro("--font", self.font, "--screenshot", path, *options,
                                 env_extra=env_extra)
        skips.skip_if_refused(self, done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)
        return path

    def displays(self):
        for kind in ("mda", "hercules", "ega-mono"):
            yield kind, ["--display", kind], None
        yield "NO_COLOR", [], {"NO_COLOR": "1"}

    def test_png_shows_each_attribute_class_as_the_display_does(self):
        for name, options, env in self.displays():
            with self.subTest(name):
                cells = read_cells(self.shoot(f"{name}.bin", options, env))
                image = png.read(self.shoot(f"{name}.png", options, env))
                used = {image.pixel(x, y) for y in range(0, 400, 1) for x in range(0, 720, 3)}
                self.assertTrue(used <= {BLACK, GREY, WHITE}, used)
                classes = set()
                for r, row in enumerate(cells):
                    for c, (ch, attr) in enumerate(row):
                        fg, bg, underline = mono(attr)
                        where = f"row {r + 1} column {c + 1} attribute {attr:#04x}"
                        x, y = c * 9, r * 16
                        glyph = fg if ch not in BLANK_CODES else bg
                        self.assertEqual(image.pixel(x + 3, y + 8), glyph, where)
                        self.assertEqual(image.pixel(x + 3, y + 1), bg, where)
                        self.assertEqual(image.pixel(x + 3, y + UNDERLINE_LINE),
                                         fg if underline else bg, where)
                        classes.add((fg, bg, underline))
                # The title screen has them all but the invisible class.
                self.assertTrue({(GREY, BLACK, False), (WHITE, BLACK, False),
                                 (GREY, BLACK, True), (BLACK, GREY, False)} <= classes, classes)

    def test_html_shows_each_attribute_class_as_the_display_does(self):
        for name, options, env in self.displays():
            with self.subTest(name):
                cells = read_cells(self.shoot(f"{name}.bin", options, env))
                with open(self.shoot(f"{name}.html", options, env), encoding="utf-8") as f:
                    page = f.read()
                rows = re.findall(r'<div style="background: ([^"]*)">(.*)</div>', page)
                self.assertEqual(len(rows), 25)
                for r, (background, spans) in enumerate(rows):
                    shown = []  # (class, underline) of every character in the row
                    for classes, text in re.findall(r'<span class="([^"]*)">([^<]*)</span>',
                                                    spans):
                        text = text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
                        names = classes.split()
                        shown += [(names[0], "u" in names, "k" in names)] * len(text)
                    self.assertEqual(len(shown), 80)
                    for c, (ch, attr) in enumerate(cells[r]):
                        fg, bg, underline = mono(attr)
                        self.assertEqual(shown[c], (CLASS[fg], underline, bool(attr & 0x80)),
                                         f"row {r + 1} column {c + 1} attribute {attr:#04x}")
                    self.assertTrue(set(re.findall(r"#[0-9a-f]{6}", background)) <=
                                    {HEX[BLACK], HEX[GREY]}, background)

    def test_vga_pictures_keep_their_colours(self):
        image = png.read(self.shoot("vga.png", []))
        used = {image.pixel(x, y) for y in range(0, 400, 4) for x in range(0, 720, 3)}
        self.assertIn((0xAA, 0x55, 0x00), used, "brown")
        mono_image = png.read(self.shoot("mda.png", ["--display", "mda"]))
        self.assertNotEqual(image.rows, mono_image.rows)


if __name__ == "__main__":
    unittest.main()
