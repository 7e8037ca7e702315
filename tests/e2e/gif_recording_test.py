"""--record FILE.gif decoded by an outside decoder (omggif, run by node from
tests/e2e/gif_decoder): the frame count, every delay against the intro's tick times,
the changed rectangles, the loop, and the last frame against the .png screenshot of the
same run, pixel for pixel. Exits 77 (skipped) where node or the decoder is missing:
`npm ci` in tests/e2e/gif_decoder installs it."""

import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import png  # noqa: E402
import harness  # noqa: E402
import skips  # noqa: E402
import skips  # noqa: E402
from harness import DISK, part_files, run_intro  # noqa: E402

SKIP = 77
DECODER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gif_decoder")
TICKS_PER_SECOND = 1193180 / 65536
# The intro's frames on the sample disk, in ticks after the first: the background, eight
# steps of the reveal one tick apart, the copyright line, and the final screen.
FRAME_TICKS = [0, 18, 19, 20, 21, 22, 23, 24, 25, 26, 44]
HOLD_HUNDREDTHS = 300
TRANSPARENT = 16


def decoder_missing():
    """The package and the reason where the outside decoder cannot run, else None."""
    if not shutil.which("node"):
        return "nodejs", "no node for the outside GIF decoder"
    if not os.path.isdir(os.path.join(DECODER, "node_modules", "omggif")):
        return "npm", f"the outside GIF decoder is not installed: run npm ci in {DECODER}"
    return None


def decode(path):
    """The picture's description, and its last frame composited as (r, g, b) bytes."""
    last = path + ".rgb"
    done = subprocess.run(["node", os.path.join(DECODER, "decode.js"), path, last],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    with open(last, "rb") as f:
        return json.loads(done.stdout), f.read()


def png_rgb(path):
    image = png.read(path)
    return bytes(v for y in range(image.height) for x in range(image.width)
                 for v in image.pixel(x, y))


def expected_delays(ticks):
    """Each frame's delay in hundredths: starts rounded from the first frame's time."""
    starts = [round(100 * t / TICKS_PER_SECOND) for t in ticks]
    return [b - a for a, b in zip(starts, starts[1:])] + [HOLD_HUNDREDTHS]


class GifRecordingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.disk = harness.Disk(prefix="intro-gif-")
        cls.addClassCleanup(cls.disk.close)
        cls.path = lambda _, name: cls.disk.path(name)

    def record(self, name, *extra, **kwargs):
        done = run_intro("--record", self.path(name), *extra, **kwargs)
        skips.skip_if_refused(self, done.stderr)
        return done

    def check_picture(self, info, last, png_path, delays):
        self.assertEqual((info["width"], info["height"]), (720, 400))
        self.assertEqual(info["loop"], 0, "loops for ever")
        frames = info["frames"]
        self.assertEqual([f["delay"] for f in frames], delays)
        self.assertEqual([f["disposal"] for f in frames], [1] * len(frames))
        first = frames[0]
        self.assertEqual((first["x"], first["y"], first["width"], first["height"]),
                         (0, 0, 720, 400))
        self.assertIsNone(first["transparent"])
        for i, f in enumerate(frames[1:], 1):
            self.assertEqual(f["transparent"], TRANSPARENT, f"frame {i}")
            self.assertLess(f["width"] * f["height"], 720 * 400, f"frame {i} stores less")
        self.assertEqual(last, png_rgb(png_path), "the last frame is the .png screenshot")

    def test_every_frame_at_its_tick_and_the_last_one_the_png(self):
        gif, shot = self.path("intro.gif"), self.path("intro.png")
        done = self.record("intro.gif", "--screenshot", shot)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(part_files(gif), [])
        info, last = decode(gif)
        self.check_picture(info, last, shot, expected_delays(FRAME_TICKS))

    def test_real_clock_keeps_the_tick_grid(self):
        gif, shot = self.path("real.gif"), self.path("real.png")
        done = run_intro("--record", gif, "--screenshot", shot, instant=False)
        skips.skip_if_refused(self, done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)
        info, last = decode(gif)
        delays = [f["delay"] for f in info["frames"]]
        self.assertEqual(len(delays), len(FRAME_TICKS))
        self.assertEqual(delays[-1], HOLD_HUNDREDTHS)
        # A wait of N ticks ends on a tick change, N - 1 to N ticks after it began (the
        # first one begins between two changes), give or take a hundredth of rounding and
        # a few milliseconds of a busy machine.
        waits = [b - a for a, b in zip(FRAME_TICKS, FRAME_TICKS[1:])]
        for i, (delay, ticks) in enumerate(zip(delays, waits)):
            self.assertGreaterEqual(delay, 100 * (ticks - 1) / TICKS_PER_SECOND - 2, (i, delays))
            self.assertLessEqual(delay, 100 * ticks / TICKS_PER_SECOND + 2, (i, delays))
        run = sum(delays[:-1])
        self.assertGreaterEqual(run, 100 * (FRAME_TICKS[-1] - 1) / TICKS_PER_SECOND - 2, delays)
        self.assertLessEqual(run, 100 * FRAME_TICKS[-1] / TICKS_PER_SECOND + 2, delays)
        self.check_picture(info, last, shot, delays)

    def test_picture_is_complete_when_the_main_module_takes_over(self):
        if not os.path.exists(os.path.join(DISK, "MAIN.TBC")):
            self.skipTest("no main module on the sample disk")
        gif, shot = self.path("HANDED.GIF"), self.path("handed.png")
        done = run_intro("--record", gif, "--screenshot", shot, handover=True,
                         stdin=subprocess.DEVNULL)
        skips.skip_if_refused(self, done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(part_files(gif), [])
        info, last = decode(gif)
        self.check_picture(info, last, shot, expected_delays(FRAME_TICKS))

    def test_picture_that_cannot_be_written_fails_and_leaves_nothing(self):
        nowhere = self.path("no-such-directory/intro.gif")
        done = self.record("no-such-directory/intro.gif")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot write recording " + nowhere.encode(), done.stderr)

        full = self.path("full.gif")

        def small_files():
            # The disk is full after 4000 bytes; the signal would end the run unseen.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4000, 4000))

        done = self.record("full.gif", preexec_fn=small_files)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot write recording " + full.encode(), done.stderr)
        self.assertFalse(os.path.exists(full))
        self.assertEqual(part_files(full), [])

    def test_missing_font_is_a_clear_error(self):
        done = self.record("none.gif", "--font", self.path("no-such-font.psf.gz"))
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot make a GIF recording", done.stderr)
        self.assertIn(b"no-such-font.psf.gz", done.stderr)
        self.assertFalse(os.path.exists(self.path("none.gif")))


class BuildWithoutGifTest(harness.DiskTest):
    def test_a_build_without_giflib_refuses_gif_recordings_at_once(self):
        done = run_intro("--record", self.path("intro.gif"))
        if b"no GIF support" not in done.stderr:
            self.skipTest("this build has GIF support")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot make a GIF recording: this build has no GIF support", done.stderr)
        self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    missing = decoder_missing()
    if missing:
        print(f"skipped: {skips.record(*missing)}")
        sys.exit(SKIP)
    unittest.main()
