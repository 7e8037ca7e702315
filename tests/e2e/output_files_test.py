"""The intro's output files checked against its own screen: the .ans, .png and the
recording must show what the .bin screenshot of the same run holds."""

import gzip
import json
import os
import resource
import signal
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402
import png  # noqa: E402
import vt  # noqa: E402
from harness import (DISK, PALETTE, cell_colours, read_cells, run, run_in_pty,  # noqa: E402
                     run_intro, solid_cells, spawn)

TICKS_PER_SECOND = 1193180 / 65536
LEAVE = "\x1b[?1049l"  # the last of the restore sequence


def parse_sgr(pen):
    """(foreground, background, blink) of the truecolor pen a cell was drawn with."""
    foreground, background = pen[0], pen[1]
    assert foreground[0] == "rgb" and background[0] == "rgb", pen
    assert not any(pen[2:4]) and not any(pen[5:]), pen  # no bold, underline, reverse, conceal
    return tuple(foreground[1:]), tuple(background[1:]), pen[4]


def psf2(width, height, count, glyph):
    """A PSF2 font without a Unicode table, every glyph the same."""
    header = struct.pack("<4s7I", b"\x72\xb5\x4a\x86", 0, 32, 0, count, len(glyph), height, width)
    return header + glyph * count


def asciinema_cat(path):
    """What `asciinema cat` prints; it wants a terminal, so it gets a pseudo-terminal."""
    out, status = run_in_pty(["asciinema", "cat", path])
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, out
    return out


def read_cast(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return json.loads(lines[0]), [json.loads(line) for line in lines[1:]]


class OutputFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.disk = harness.Disk(prefix="intro-output-")
        cls.addClassCleanup(cls.disk.close)
        cls.dir = cls.disk.dir
        cls.path = lambda _, name: cls.disk.path(name)
        done = run_intro("--screenshot", os.path.join(cls.dir, "final.bin"))
        assert done.returncode == 0, done.stderr
        cls.cells = read_cells(os.path.join(cls.dir, "final.bin"))

    def shoot(self, name, *extra):
        return run_intro("--screenshot", self.path(name), *extra)

    def shoot_png(self, name, *extra):
        done = self.shoot(name, *extra)
        skips.skip_if_refused(self, done.stderr)
        return done

    def test_ans_shows_the_characters_and_colours_of_every_cell(self):
        self.assertEqual(self.shoot("final.ans").returncode, 0)
        self.assertEqual(self.shoot("final.txt").returncode, 0)
        with open(self.path("final.ans"), "rb") as f:
            lines = f.read().split(b"\n")
        self.assertEqual(len(lines), 26)
        self.assertEqual(lines.pop(), b"")
        screen = vt.Screen()
        screen.autowrap = False
        for r, line in enumerate(lines):
            self.assertTrue(line.endswith(b"\x1b[0m"), f"line {r + 1} ends in a reset")
            screen.feed(b"\x1b[%dH" % (r + 1) + line)
        with open(self.path("final.txt"), encoding="utf-8") as f:
            self.assertEqual(screen.text(), f.read().rstrip("\n"))
        for r, row in enumerate(self.cells):
            for c, (_, attr) in enumerate(row):
                self.assertEqual(parse_sgr(screen.grid[r][c][1]), cell_colours(attr),
                                 f"row {r + 1} column {c + 1}")

    def test_png_has_each_cells_colour_at_its_centre(self):
        done = self.shoot_png("final.png")
        self.assertEqual(done.returncode, 0, done.stderr)
        image = png.read(self.path("final.png"))
        self.assertEqual((image.width, image.height), (720, 400))
        checked = 0
        for r, c, colour in solid_cells(self.cells):
            self.assertEqual(image.pixel(c * 9 + 4, r * 16 + 8), colour, f"row {r + 1} column {c + 1}")
            checked += 1
        self.assertGreater(checked, 0)
        self.assertTrue(set(image.palette) <= set(PALETTE))

    def test_png_is_drawn_with_the_font_given(self):
        # Every glyph solid: each cell is its foreground, but for the 9th column, which
        # only the line-drawing codes fill.
        solid = os.path.join(self.dir, "solid.psf.gz")
        with gzip.open(solid, "wb") as f:
            f.write(psf2(8, 16, 256, b"\xff" * 16))
        done = self.shoot_png("solid.png", "--font", solid)
        self.assertEqual(done.returncode, 0, done.stderr)
        image = png.read(self.path("solid.png"))
        for r, row in enumerate(self.cells):
            for c, (ch, attr) in enumerate(row):
                fg, bg, _ = cell_colours(attr)
                where = f"row {r + 1} column {c + 1}"
                self.assertEqual(image.pixel(c * 9 + 3, r * 16 + 5), fg, where)
                self.assertEqual(image.pixel(c * 9 + 8, r * 16 + 5),
                                 fg if 0xC0 <= ch <= 0xDF else bg, where)

        small = os.path.join(self.dir, "small.psf")
        with open(small, "wb") as f:
            f.write(psf2(8, 14, 256, b"\xff" * 14))
        done = self.shoot_png("small.png", "--font", small)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"8x14", done.stderr)

    def test_missing_font_is_a_clear_error(self):
        done = self.shoot_png("none.png", "--font", self.path("no-such-font.psf.gz"))
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"no-such-font.psf.gz", done.stderr)
        self.assertFalse(os.path.exists(self.path("none.png")))

    def test_instant_recording_replays_to_the_final_screen_at_the_real_pace(self):
        cast, shot = self.path("run.cast"), self.path("run.txt")
        done = run_intro("--record", cast, "--screenshot", shot)
        self.assertEqual(done.returncode, 0, done.stderr)
        header, events = read_cast(cast)
        self.assertEqual({k: header[k] for k in ("version", "width", "height")},
                         {"version": 2, "width": 80, "height": 25})
        self.assertIsInstance(header["timestamp"], int)
        self.assertIsInstance(header["env"], dict)
        times = [e[0] for e in events]
        self.assertEqual(times, sorted(times))
        self.assertTrue(all(e[1] == "o" for e in events))
        # Virtual time: every event lies on the tick grid, and the two one-second waits
        # are in it although the run took no real time; the final screen is held for two
        # seconds before the restore.
        self.assertGreater(times[-2], 2.0)
        for t in times[:-1]:
            self.assertAlmostEqual(t * TICKS_PER_SECOND, round(t * TICKS_PER_SECOND), places=3)
        self.assertTrue(events[-1][2].endswith(LEAVE), "the restore comes last")
        self.assertAlmostEqual(times[-1] - times[-2], 2.0, places=6)
        data = "".join(e[2] for e in events).encode("utf-8")
        screen = vt.Screen()
        screen.feed(data)
        self.assertFalse(screen.alternate, "the restore sequence is recorded")
        self.assertEqual(len(screen.snapshots), 1)
        with open(shot, encoding="utf-8") as f:
            self.assertEqual(screen.text(screen.snapshots[0]), f.read().rstrip("\n"))
        if skips.cases_need_tool(self, "asciinema", "asciinema"):
            self.assertEqual(asciinema_cat(cast), data)

    def test_recording_is_complete_when_the_main_module_takes_over(self):
        if not os.path.exists(os.path.join(DISK, "MAIN.TBC")):
            self.skipTest("no main module on the sample disk")
        cast, shot = self.path("handed.cast"), self.path("handed.txt")
        env = dict(os.environ)
        env.pop("NO_COLOR", None)
        done = subprocess.run(harness.intro_command("--record", cast, "--screenshot", shot, handover=True), capture_output=True, env=env,
                              stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(harness.part_files(cast), [])
        _, events = read_cast(cast)
        screen = vt.Screen()
        screen.feed("".join(e[2] for e in events).encode("utf-8"))
        self.assertFalse(screen.alternate, "the recording gives the viewer's terminal back")
        self.assertTrue(screen.cursor_visible and screen.autowrap)
        self.assertTrue(events[-1][2].endswith(LEAVE), "the restore comes last")
        with open(shot, encoding="utf-8") as f:
            self.assertEqual(screen.text(screen.snapshots[-1]), f.read().rstrip("\n"))

        # On a terminal, where the module then draws: none of its output is recorded.
        pid, master = spawn(harness.intro_command("--record", cast, headless=False, handover=True))
        typed = harness.once(lambda: os.write(master, b"q"))
        out, status, _ = run(pid, master, typed)
        self.assertEqual(os.WEXITSTATUS(status), 0)
        self.assertIn(b"Got key 'q'", out, "the module drew")
        _, events = read_cast(cast)
        data = "".join(e[2] for e in events)
        self.assertNotIn("Got key", data)
        self.assertTrue(data.endswith(LEAVE), "the restore comes last")
        self.assertEqual(data.count(LEAVE), 1)

    def test_recording_that_cannot_be_written_fails_and_leaves_nothing(self):
        cast = self.path("full.cast")

        def small_files():
            # The disk is full after 1500 bytes; the signal would end the run unseen.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1500, 1500))

        done = run_intro("--record", cast, preexec_fn=small_files)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot write recording " + cast.encode(), done.stderr)
        self.assertFalse(os.path.exists(cast))
        self.assertEqual(harness.part_files(cast), [])

    def test_recording_on_a_small_terminal_holds_the_whole_screen(self):
        for rows, columns in ((24, 80), (20, 60)):
            with self.subTest(rows=rows, columns=columns):
                cast, shot = self.path("small.cast"), self.path("small.txt")
                pid, master = spawn(harness.intro_command("--record", cast, "--screenshot", shot, headless=False),
                                    rows=rows, columns=columns)
                out, status, _ = run(pid, master)
                self.assertEqual(os.WEXITSTATUS(status), 0, out)
                header, events = read_cast(cast)
                self.assertEqual((header["width"], header["height"]), (80, 25))
                data = "".join(e[2] for e in events).encode("utf-8")
                self.assertTrue(data.startswith(b"\x1b[?1049h"), "taken over first")
                self.assertTrue(data.endswith(LEAVE.encode()), "given back last")
                screen = vt.Screen()  # 80x25: raises on any write outside it
                screen.feed(data)
                with open(shot, encoding="utf-8") as f:
                    self.assertEqual(screen.text(screen.snapshots[-1]), f.read().rstrip("\n"))
                self.assertIn("Deze diskette is gecontroleerd",
                              screen.text(screen.snapshots[-1]).splitlines()[24],
                              "the status bar on row 25 is there")

    def test_recording_on_a_terminal_holds_exactly_what_the_terminal_got(self):
        cast = self.path("pty.cast")
        out, status = run_in_pty(harness.intro_command("--record", cast, headless=False))
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        _, events = read_cast(cast)
        self.assertEqual("".join(e[2] for e in events).encode("utf-8"), out)


if __name__ == "__main__":
    unittest.main()
