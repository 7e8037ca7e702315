"""Recordings and screenshots onto a disk with no room: the intro says so, ends with
status 1 (or, handing over, before the main module starts), and leaves no file that
looks complete, nor harms one that was there before."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import pty_test  # noqa: E402

INTRO = pty_test.INTRO
DISK = pty_test.DISK
NO_SPACE = "No space left on device"


def intro(*args, stdin=subprocess.DEVNULL):
    return subprocess.run([INTRO, "-C", DISK, "--headless", "--instant", *args], stdin=stdin,
                          capture_output=True, timeout=60)


class FullDiskTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A tiny tmpfs is a disk that fills at once; it needs root (or a sandbox that
        # grants mounts). Without it only /dev/full is tried.
        cls.full = tempfile.mkdtemp(prefix="intro-full-")
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k", "tmpfs", cls.full],
                              capture_output=True)
        cls.mounted = done.returncode == 0

    @classmethod
    def tearDownClass(cls):
        if cls.mounted:
            subprocess.run(["umount", cls.full], check=True)
        os.rmdir(cls.full)

    def need_full_disk(self):
        if not self.mounted:
            self.skipTest("no small tmpfs can be mounted here")
        for name in os.listdir(self.full):
            os.unlink(os.path.join(self.full, name))

    def assert_told(self, done, what, path, status=1):
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertIn(f"intro: cannot write {what} {path}: {NO_SPACE}".encode(), done.stderr)

    def test_a_recording_onto_dev_full(self):
        self.assert_told(intro("--no-handover", "--record", "/dev/full"), "recording",
                         "/dev/full")

    def test_nothing_is_left_that_looks_complete(self):
        self.need_full_disk()
        for option, what, name in (("--record", "recording", "r.cast"),
                                   ("--screenshot", "screenshot", "s.html")):
            with self.subTest(name):
                path = os.path.join(self.full, name)
                self.assert_told(intro("--no-handover", option, path), what, path)
                self.assertEqual(os.listdir(self.full), [], "not even a part file")

    def test_an_older_file_stays_as_it_was(self):
        self.need_full_disk()
        path = os.path.join(self.full, "old.cast")
        with open(path, "w") as f:
            f.write("the recording from before\n")
        self.assert_told(intro("--no-handover", "--record", path), "recording", path)
        with open(path) as f:
            self.assertEqual(f.read(), "the recording from before\n")
        self.assertEqual(os.listdir(self.full), ["old.cast"])

    def test_told_before_the_main_module_takes_over(self):
        self.need_full_disk()
        cast, shot = os.path.join(self.full, "r.cast"), os.path.join(self.full, "s.html")
        done = intro("--record", cast, "--screenshot", shot, stdin=subprocess.PIPE)
        self.assertIn(b"MAIN.TBC:", done.stdout, "the module still starts")
        self.assert_told(done, "recording", cast, status=0)
        self.assert_told(done, "screenshot", shot, status=0)
        self.assertEqual(os.listdir(self.full), [])


if __name__ == "__main__":
    unittest.main()
