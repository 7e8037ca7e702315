"""The command line as getopt tools take it (-Cdir, --option=value, --), intro-module's
version, --screenshot - on standard output, several screenshots in one run, two runs
writing one file at once, a screenshot that names a directory, and runs that write
nothing on standard output (TERM=dumb, a pipe)."""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from harness import DISK, INTRO, TOOL  # noqa: E402

QUICK = ["--instant", "--headless", "--no-handover"]


def intro(*args, **kwargs):
    return subprocess.run([INTRO, *args], capture_output=True, timeout=60, **kwargs)


class CommandLineTest(harness.DiskTest):

    def test_the_forms_getopt_tools_take(self):
        shot = self.path("a.txt")
        rows = [
            ("-Cdir", [f"-C{DISK}", *QUICK, "--screenshot", shot], 0),
            ("--option=value", [f"-C{DISK}", *QUICK, f"--screenshot={shot}", "--display=cga"], 0),
            ("-- ends the options", ["-C", DISK, *QUICK, "--"], 0),
            ("an argument after --", ["-C", DISK, *QUICK, "--", "extra"], 2),
        ]
        for what, args, status in rows:
            with self.subTest(what):
                done = intro(*args)
                self.assertEqual(done.returncode, status, done.stderr)
        version = subprocess.run([TOOL, "--version"], capture_output=True, text=True)
        self.assertEqual((version.returncode, version.stdout), (0, "intro-module 1.0.0\n"))
        packed = subprocess.run([TOOL, "pack", f"--code={os.path.join(DISK, 'R2.ASC')}",
                                 f"-o{self.path('MAIN.TBC')}"], capture_output=True, text=True)
        self.assertTrue(os.path.exists(self.path("MAIN.TBC")), packed.stderr)

    def test_screenshots_to_standard_output_and_several_files(self):
        text = self.path("screen.txt")
        done = intro("-C", DISK, *QUICK, "--screenshot", "-", "--screenshot", text,
                     "--screenshot", self.path("screen.bin"), "--screenshot", self.path("s.ans"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(text, "rb") as f:
            self.assertEqual(done.stdout, f.read())
        self.assertEqual(len(done.stdout.splitlines()), 25)
        self.assertEqual(os.path.getsize(self.path("screen.bin")), 4000)
        self.assertTrue(os.path.getsize(self.path("s.ans")) > 0)
        self.assertEqual(sorted(os.listdir(self.dir)), ["s.ans", "screen.bin", "screen.txt"])
        # And with -C, "-" is still standard output, not a file there.
        done = intro(f"-C{DISK}", *QUICK, "--screenshot=-")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(len(done.stdout.splitlines()), 25)

    def test_a_screenshot_on_the_terminal_goes_to_the_normal_screen_before_a_hand_over(self):
        pid, master = harness.spawn(harness.intro_command("--screenshot", "-", headless=False, handover=True))
        typed = []

        def type_a_key(out):
            if not typed and b"Press a key to end." in out:
                typed.append(True)
                os.write(master, b"q")

        out, status, _ = harness.run(pid, master, type_a_key)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        # Left the alternate screen, wrote the 25 lines with autowrap on, came back.
        text = out.split(b"\x1b[?1049l\x1b[?7h", 1)[1].split(b"\x1b[?7l\x1b[?1049h", 1)[0]
        self.assertEqual(len(text.split(b"\r\n")), 26, text)
        self.assertIn("KOR Merelblad Nr. 7", text.decode())
        self.assertTrue(typed, "the module started after it")

    def test_two_runs_writing_one_name_both_succeed_and_the_later_rename_wins(self):
        shot = self.path("screen.txt")
        # The first waits its real ticks (about 2.5 s); the second, instant, finishes
        # while the first is still writing.
        first = subprocess.Popen(harness.intro_command("--screenshot", shot, "--display", "mda", instant=False),
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 10
            while not harness.part_files(shot) and time.monotonic() < deadline:
                time.sleep(0.01)
            second = intro("-C", DISK, *QUICK, "--screenshot", shot)
            self.assertEqual(second.returncode, 0, second.stderr)
            self.assertEqual(len(harness.part_files(shot)), 1, "the first run's part file")
            self.assertIsNone(first.poll(), "the first run is still going")
            _, err = first.communicate(timeout=30)
        finally:
            if first.poll() is None:
                first.kill()
        self.assertEqual(first.returncode, 0, err)
        self.assertEqual(harness.part_files(shot), [])
        # The first run renamed last: its screen (from the same disk) is the file's.
        with open(shot, "rb") as f:
            self.assertEqual(len(f.read().splitlines()), 25)

    def test_a_screenshot_that_names_a_directory(self):
        os.mkdir(self.path("shots.txt"))
        for name in (self.dir, self.path("shots.txt"), self.path("new") + "/"):
            with self.subTest(name):
                done = intro("-C", DISK, *QUICK, "--screenshot", name)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.decode().splitlines()[0],
                                 f"intro: --screenshot {name}: is a directory")
        self.assertEqual(os.listdir(self.path("shots.txt")), [])

    def test_dumb_and_piped_runs_write_nothing_on_standard_output(self):
        devnull = os.open(os.devnull, os.O_WRONLY)

        def no_standard_error():
            os.dup2(devnull, 2)

        rows = [("TERM=dumb in a terminal", {"TERM": "dumb"}),
                ("TERM=dumb, an article with LF line ends", {"TERM": "dumb"})]
        shutil.copytree(DISK, self.path("disk"))
        subprocess.run(["sed", "-i", "s/\\r$//", self.path("disk/R2.ASC")], check=True)
        for (what, env), disk in zip(rows, (DISK, self.path("disk"))):
            with self.subTest(what):
                pid, master = harness.spawn([INTRO, "-C", disk, "--instant", "--no-handover"],
                                            env_extra=env, child_setup=no_standard_error)
                out, status, _ = harness.run(pid, master)
                self.assertEqual(os.waitstatus_to_exitcode(status), 0)
                self.assertEqual(out, b"")
        os.close(devnull)
        for what, disk in (("piped", DISK), ("piped, an article with LF line ends",
                                             self.path("disk"))):
            with self.subTest(what):
                done = intro("-C", disk, "--instant", "--no-handover")
                self.assertEqual((done.returncode, done.stdout), (0, b""), done.stderr)


if __name__ == "__main__":
    sys.exit(unittest.main())
