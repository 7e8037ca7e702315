"""What the output options promise, held against the real binary: a file that cannot be
made is refused before the first frame, also in a run that would hand over; an ending
that names no format is a usage error; a file made in -C's directory is told where it
went; a terminal smaller than 80x25 is told before the run, after it and before a
hand-over, and stays told on the normal screen (seen in tmux)."""

import os
import shlex
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402
import vt  # noqa: E402

INTRO = harness.INTRO
DISK = harness.DISK
ENTER = b"\x1b[?1049h"
CUT_BEFORE = b"intro: the terminal is 80x24, smaller than 80x25: the screen will be cut to fit"
CUT_AFTER = b"intro: the terminal was 80x24, smaller than 80x25: the screen was cut to fit"
CUT_FIX = b"intro: to see all of it, make the window 25 rows or more"


def intro(*args, cwd=None):
    """The intro with exactly `args`, from `cwd`: for runs whose -C is the question."""
    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    return subprocess.run([INTRO, *args], capture_output=True, env=env, cwd=cwd,
                          stdin=subprocess.DEVNULL, timeout=60)


class OutputPromisesTest(harness.DiskTest):
    def path(self, *names):
        return os.path.join(self.dir, *names)

    def test_a_file_that_cannot_be_made_is_refused_before_the_first_frame(self):
        for option, name, what in (("--screenshot", "x.txt", "screenshot"),
                                   ("--screenshot", "x.png", "screenshot"),
                                   ("--record", "x.cast", "recording")):
            path = self.path("nonexistent", name)
            with self.subTest(option=option, name=name):
                # A run that would hand over: the main module must not start.
                done = harness.run_intro(option, path, handover=True, stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, 1, done.stderr)
                if b"cannot make a PNG screenshot" in done.stderr:
                    continue  # no font here: refused all the same, for that reason
                self.assertEqual(done.stderr, f"intro: cannot write {what} {path}: "
                                 "No such file or directory\n".encode())
                self.assertEqual(done.stdout, b"", "the main module did not start")
                # On a terminal: refused before the terminal is taken over.
                pid, master = harness.spawn(harness.intro_command(option, path, headless=False,
                                                                  handover=True))
                out, status, _ = harness.run(pid, master)
                self.assertEqual(os.WEXITSTATUS(status), 1)
                self.assertNotIn(ENTER, out)
                # The message is broken into lines that fit the terminal.
                self.assertIn(b"No such file or directory", b" ".join(out.split()))

    def test_an_ending_that_names_no_format_is_a_usage_error(self):
        for option, name, known in (("--screenshot", "x.jpg", b".bin .ans .html .png .txt .xb"),
                                    ("--screenshot", "screen", b".bin .ans .html .png .txt .xb"),
                                    ("--record", "run.json", b".cast .gif"),
                                    ("--record", "run", b".cast .gif")):
            with self.subTest(option=option, name=name):
                done = harness.run_intro(option,
                             self.path(name))
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(f"intro: {option} {self.path(name)}: unknown ending (known: "
                              .encode() + known + b")\n", done.stderr)
                self.assertIn(b"usage: intro", done.stderr)
                self.assertEqual(os.listdir(self.dir), [], "nothing made")
        # The known ones, in any case, and a device, which has no ending to go by.
        for option, name in (("--screenshot", "a.TXT"), ("--record", "a.Cast")):
            done = harness.run_intro(option,
                         self.path(name))
            self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("a.TXT"), encoding="utf-8") as f:
            self.assertEqual(len(f.read().splitlines()), 25, "the text format")
        done = harness.run_intro("--screenshot",
                     "/dev/null")
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_a_file_in_another_directory_is_told_where_it_went(self):
        disk = self.path("disk")
        shutil.copytree(DISK, disk)
        user = self.path("user")
        os.mkdir(user)
        shot, cast = os.path.join(disk, "shot.txt"), os.path.join(disk, "run.cast")
        told = (f"intro: screenshot written to {shot}\n"
                f"intro: recording written to {cast}\n").encode()
        cases = (
            ("relative names under -C", user, ["-C", disk, "--no-handover"], told),
            ("a run that hands over", user, ["-C", disk], told),
            ("-C where the user stands", disk, ["-C", ".", "--no-handover"], b""),
            ("no -C", disk, ["--no-handover"], b""),
        )
        for what, cwd, args, expected in cases:
            with self.subTest(what):
                done = intro(*args, "--instant", "--headless", "--screenshot", "shot.txt",
                             "--record", "run.cast", cwd=cwd)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, expected)
                self.assertTrue(os.path.exists(shot) and os.path.exists(cast))
                self.assertEqual(os.listdir(user), [])
                os.unlink(shot)
                os.unlink(cast)
        for name in (self.path("abs.txt"), os.path.join("..", "user", "up.txt")):
            done = harness.run_intro("--screenshot", name, disk=disk, cwd=user)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr, b"", f"{name} is where the user put it")
        for name in ("up.txt", "../abs.txt"):
            self.assertTrue(os.path.exists(os.path.join(user, name)))

    def test_a_small_terminal_is_told_before_a_hand_over_and_the_module_keeps_the_screen(self):
        pid, master = harness.spawn(harness.intro_command(headless=False, handover=True), rows=24, columns=80)
        typed = harness.once(lambda: os.write(master, b"q"))
        out, status, attrs = harness.run(pid, master, typed)
        self.assertEqual(os.WEXITSTATUS(status), 0)
        enter = out.find(ENTER)
        self.assertIn(CUT_BEFORE, out[:enter], "told before the first frame")
        module = out.find(b"Got key")
        self.assertGreater(module, 0, "the module ran")
        self.assertIn(CUT_AFTER, out[enter:module], "and again before the module starts")
        # From the screen taken again after the notice: the model terminal has no saved
        # cursor to bring the notice to the start of a line, as a real one has.
        again = out.rfind(b"\x1b[?7l" + ENTER)
        self.assertGreater(again, out.find(CUT_AFTER))
        screen = vt.Screen(rows=24, columns=80)
        screen.feed(out[again:out.rfind(b"\x1b[?1049l") + len(b"\x1b[?1049l")])
        self.assertIn("KOR Merelblad Nr. 7", screen.text(screen.snapshots[-1]),
                      "the intro's screen drawn again in full for the module")
        harness.assert_restored(self, screen, attrs)

    def test_in_tmux_the_notice_stays_on_the_screen_after_the_run(self):
        skips.need_tools(self, "tmux", "tmux")
        socket = f"intro-test-{os.getpid()}"
        tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
        script = f'{shlex.join(harness.intro_command(headless=False))}; echo "STATUS=$?"; sleep 60'
        subprocess.run([*tmux, "new-session", "-d", "-x", "80", "-y", "24", "sh", "-c", script],
                       check=True, env=dict(os.environ, TERM="xterm-256color"))
        try:
            shown = ""
            deadline = time.monotonic() + 30
            while "STATUS=" not in shown and time.monotonic() < deadline:
                time.sleep(0.1)
                shown = subprocess.run([*tmux, "capture-pane", "-p", "-J"], check=True,
                                       capture_output=True, text=True).stdout
        finally:
            subprocess.run([*tmux, "kill-server"], capture_output=True)
        self.assertIn("STATUS=0", shown)
        self.assertIn(CUT_BEFORE.decode(), shown, "the notice from before the run is still there")
        self.assertIn(CUT_AFTER.decode(), shown)
        self.assertEqual(shown.count(CUT_FIX.decode()), 2, "the fix after each")
        self.assertNotIn("KOR Merelblad", shown, "the picture went with the alternate screen")


if __name__ == "__main__":
    unittest.main()
