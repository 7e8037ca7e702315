"""vt.py against the renderer on random screens: the frames that tests/render/render_samples
prints must leave vt.py showing, cell for cell, what the C++ interpreter and the model
agree each frame shows. So every sequence the renderer can send is one vt.py knows, and
means there what it means to the renderer."""

import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import vt  # noqa: E402

SAMPLES = harness.RENDER_SAMPLES


def as_look(cell):
    ch, fg, bg, *flags = cell
    colour = lambda c: tuple(c) if c is not None else None
    return (chr(ch), (colour(fg), colour(bg), *flags))


class VtReplayTest(unittest.TestCase):
    def test_vt_shows_every_random_frame_as_the_model_does(self):
        out = subprocess.run([SAMPLES, "60"], capture_output=True, text=True, check=True).stdout
        screens = {}
        frames = 0
        for line in out.splitlines():
            f = json.loads(line)
            screen = screens.setdefault(f["seed"], vt.Screen(f["rows"], f["columns"], f["bce"]))
            screen.autowrap = False
            screen.feed(bytes.fromhex(f["bytes"]))
            self.assertEqual(screen.sync_depth, 0)
            looks = [as_look(c) for c in f["looks"]]
            rows, columns = f["visible"]
            for i, index in enumerate(f["grid"]):
                r, c = divmod(i, columns)
                self.assertEqual(vt.look(screen.grid[r][c]), looks[index],
                                 f"seed {f['seed']} frame {frames} at {r + 1},{c + 1}")
            frames += 1
        self.assertGreater(frames, 100)


if __name__ == "__main__":
    unittest.main()
