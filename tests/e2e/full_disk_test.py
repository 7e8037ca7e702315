"""Recordings and screenshots onto a disk with no room left: the intro says so, ends with
status 1 (handing over, in place of starting the main module), and leaves no file that
looks complete, nor harms one that was there before."""

import errno
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402

DISK = harness.DISK
NO_SPACE = "No space left on device"
FILLER = "filler"


def intro(*args, stdin=subprocess.DEVNULL):
    """A headless run on the sample disk that goes on to the hand-over unless told."""
    return harness.run_intro(*args, handover=True, stdin=stdin)


class FullDiskTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A small tmpfs, filled up before each case; mounting it needs root (or a sandbox
        # that grants mounts). Without it only /dev/full is tried.
        cls.full = tempfile.mkdtemp(prefix="intro-full-")
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", cls.full],
                              capture_output=True)
        cls.mounted = done.returncode == 0

    @classmethod
    def tearDownClass(cls):
        if cls.mounted:
            subprocess.run(["umount", cls.full], check=True)
        os.rmdir(cls.full)

    def need_full_disk(self, keep=None, room=4096):
        """Empties the disk but for `keep` (name, text), then fills it but for `room` bytes:
        one page lets the intro start writing and run out of space as it goes."""
        if not self.mounted:
            self.skipTest("no small tmpfs can be mounted here")
        for name in os.listdir(self.full):
            os.unlink(os.path.join(self.full, name))
        if keep:
            with open(os.path.join(self.full, keep[0]), "w") as f:
                f.write(keep[1])
        with open(os.path.join(self.full, FILLER), "wb", buffering=0) as f:
            try:
                while True:
                    f.write(bytes(4096))
            except OSError as e:
                self.assertEqual(e.errno, errno.ENOSPC)
            f.truncate(max(0, f.tell() - room))

    def left(self):
        return sorted(set(os.listdir(self.full)) - {FILLER})

    def assert_told(self, done, what, path, status=1):
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertIn(f"intro: cannot write {what} {path}: {NO_SPACE}".encode(), done.stderr)

    def test_a_recording_onto_dev_full(self):
        self.assert_told(intro("--no-handover", "--record", "/dev/full"), "recording",
                         "/dev/full")

    def test_nothing_is_left_that_looks_complete(self):
        for option, what, name, room in (("--record", "recording", "r.cast", 0),
                                         ("--record", "recording", "r.cast", 4096),
                                         ("--record", "recording", "r.gif", 0),
                                         ("--record", "recording", "r.gif", 4096),
                                         ("--screenshot", "screenshot", "s.html", 4096)):
            with self.subTest(name=name, room=room):
                self.need_full_disk(room=room)
                path = os.path.join(self.full, name)
                done = intro("--no-handover", option, path)
                skips.skip_if_refused(self, done.stderr)
                self.assert_told(done, what, path)
                self.assertEqual(self.left(), [], "not even a part file")

    def test_an_older_file_stays_as_it_was(self):
        self.need_full_disk(keep=("old.cast", "the recording from before\n"))
        path = os.path.join(self.full, "old.cast")
        self.assert_told(intro("--no-handover", "--record", path), "recording", path)
        with open(path) as f:
            self.assertEqual(f.read(), "the recording from before\n")
        self.assertEqual(self.left(), ["old.cast"])

    def test_the_run_stops_instead_of_handing_over(self):
        self.need_full_disk()
        cast, shot = os.path.join(self.full, "r.cast"), os.path.join(self.full, "s.html")
        done = intro("--record", cast, "--screenshot", shot, stdin=subprocess.PIPE)
        self.assertNotIn(b"MAIN.TBC:", done.stdout, "the module does not start")
        self.assert_told(done, "recording", cast)
        self.assertEqual(self.left(), [])


if __name__ == "__main__":
    unittest.main()
