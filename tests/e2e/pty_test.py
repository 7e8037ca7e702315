"""Runs the real intro in a pseudo-terminal and checks what the terminal shows and that
it is given back intact: after a normal end, after SIGINT during a wait, after a stop
and continue, after a resize, on a small terminal, and with keys typed meanwhile."""

import os
import shlex
import signal
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import vt  # noqa: E402
from harness import FRAME_END, assert_restored, once, run, set_size, spawn  # noqa: E402


class PtyTest(unittest.TestCase):
    def final_text(self, extra=()):
        shot = os.path.abspath(f"pty_final_{os.getpid()}.txt")
        pid, master = spawn(harness.intro_command("--screenshot", shot, *extra, headless=False))
        out, status, attrs = run(pid, master)
        with open(shot, encoding="utf-8") as f:
            expected = f.read().rstrip("\n")
        os.unlink(shot)
        return out, status, attrs, expected

    def test_normal_end_shows_the_screen_and_restores(self):
        out, status, attrs, expected = self.final_text()
        screen = vt.Screen()
        screen.feed(out)
        self.assertTrue(os.WIFEXITED(status))
        self.assertEqual(os.WEXITSTATUS(status), 0)
        assert_restored(self, screen, attrs)
        self.assertEqual(screen.cut, 0, "no sequence cut off")
        self.assertEqual(len(screen.snapshots), 1)
        self.assertEqual(screen.text(screen.snapshots[0]), expected)

    def test_colours_are_those_of_the_screenshot_on_every_terminal(self):
        # The renderer sends only what changed, with partial colour changes and erased
        # runs; the screen the terminal ends up with must still be the model's, cell for
        # cell: one look per attribute (per background for blanks), different attributes
        # told apart, on each colour depth and without back-colour erase.
        cases = [("16 colours", ["--colors", "16"], {}, ("ansi", 3)),
                 ("truecolor", ["--colors", "truecolor"], {}, ("rgb", 170, 85, 0)),
                 ("256 colours", ["--colors", "256"], {}, ("256", 130)),
                 ("GNU screen", ["--colors", "16"], {"TERM": "screen"}, ("ansi", 3))]
        for name, extra, env, brown in cases:
            with self.subTest(name):
                shot = os.path.abspath(f"pty_final_{os.getpid()}.bin")
                pid, master = spawn(harness.intro_command("--screenshot", shot, *extra, headless=False), env_extra=env)
                out, status, attrs = run(pid, master)
                with open(shot, "rb") as f:
                    cells = f.read()
                os.unlink(shot)
                screen = vt.Screen(bce="TERM" not in env)
                screen.feed(out)
                self.assertEqual(len(screen.snapshots), 1)
                grid = screen.snapshots[0]
                glyphs, blanks = {}, {}
                for i in range(0, len(cells), 2):
                    ch, pen = vt.look(grid[i // 160][(i // 2) % 80])
                    attribute = cells[i + 1]
                    if ch == " ":
                        blanks.setdefault(attribute >> 4 & 7, set()).add(pen[1])
                    else:
                        glyphs.setdefault(attribute, set()).add(pen)
                for table in (glyphs, blanks):
                    looks = [next(iter(v)) for v in table.values()]
                    self.assertTrue(all(len(v) == 1 for v in table.values()), table)
                    self.assertEqual(len(set(looks)), len(looks), table)
                self.assertEqual(blanks[6], {brown})

    def test_sigint_during_a_wait_restores_and_ends_by_the_signal(self):
        pid, master = spawn(harness.intro_command(headless=False, instant=False))
        cb = once(lambda: (time.sleep(0.2), os.kill(pid, signal.SIGINT)))
        out, status, attrs = run(pid, master, cb)
        self.assertTrue(cb.done, "the intro drew a frame")
        self.assertTrue(os.WIFSIGNALED(status), f"status {status}")
        self.assertEqual(os.WTERMSIG(status), signal.SIGINT)
        screen = vt.Screen()
        screen.feed(out)
        assert_restored(self, screen, attrs)

    def test_ctrl_z_gives_the_terminal_back_and_fg_redraws(self):
        # A job-control shell, so that Ctrl-Z really stops the intro and `fg` continues
        # it in the foreground, as at an interactive prompt.
        script = f"set -m; {shlex.join(harness.intro_command(headless=False, instant=False))}; fg"
        pid, master = spawn(["/bin/bash", "--norc", "--noprofile", "-c", script])
        cb = once(lambda: (time.sleep(0.1), os.write(master, b"\x1a")))
        out, status, attrs = run(pid, master, cb)
        self.assertTrue(cb.done)
        first = out.find(FRAME_END)
        leave = b"\x1b[?1049l"
        stopped = out.find(leave, first)
        self.assertGreater(stopped, 0, "terminal given back when stopped")
        resumed = out.find(b"\x1b[?1049h", stopped)
        self.assertGreater(resumed, 0, "taken again on fg")
        self.assertIn(b"\x1b[2J", out[resumed:], "redrawn in full")
        self.assertEqual(out.rfind(b"\x1b[?25h"), out.rfind(leave) - len(b"\x1b[?25h"),
                         "ends restored")
        self.assertTrue(attrs[3] & termios.ECHO)
        self.assertEqual(os.WEXITSTATUS(status), 0)

    def test_resize_redraws_the_whole_screen(self):
        pid, master = spawn(harness.intro_command(headless=False, instant=False))
        marks = []

        def resize():
            marks.append(True)
            set_size(master, 30, 100)

        cb = once(resize)
        out, status, attrs = run(pid, master, cb)
        self.assertTrue(marks)
        first = out.find(FRAME_END)
        self.assertIn(b"\x1b[2J", out[first:], "a full redraw after the resize")
        self.assertEqual(os.WEXITSTATUS(status), 0)

    def test_small_terminal_is_told_before_and_after_and_clipped_not_wrapped(self):
        for rows, columns, fix in ((24, 80, b"make the window 25 rows or more"),
                                   (20, 60, b"make the window 80 columns or more and 25 rows "
                                            b"or more")):
            with self.subTest(rows=rows, columns=columns):
                pid, master = spawn(harness.intro_command(headless=False),
                                    rows=rows, columns=columns)
                out, status, attrs = run(pid, master)
                self.assertEqual(os.WEXITSTATUS(status), 0)
                enter = out.find(b"\x1b[?1049h")
                notice = out[:enter].decode()
                self.assertEqual(notice.count("\n"), 2, "two lines, on the normal screen")
                for line in notice.splitlines():
                    self.assertLessEqual(len(line), 80, line)
                self.assertIn(f"intro: the terminal is {columns}x{rows}, smaller than 80x25: "
                              "the screen will be cut to fit\r\nintro: to see all of it, "
                              .encode() + fix, out[:enter])
                screen = vt.Screen(rows=rows, columns=columns)
                text_end = out.rfind(b"\x1b[?1049l") + len(b"\x1b[?1049l")
                screen.feed(out[enter:text_end])  # raises on any write outside the terminal
                assert_restored(self, screen, attrs)
                after = out[text_end:]
                self.assertIn(f"intro: the terminal was {columns}x{rows}, smaller than 80x25: "
                              "the screen was cut to fit\r\nintro: to see all of it, "
                              .encode() + fix, after, "the size and the fix again")
                for line in after.decode().splitlines():
                    self.assertLessEqual(len(line), 80, line)

        pid, master = spawn(harness.intro_command(headless=False), rows=25, columns=80)
        out, _, _ = run(pid, master)
        self.assertNotIn(b"smaller than 80x25", out, "nothing said where the screen fits")

    def test_typed_keys_are_neither_read_nor_echoed_and_no_shell_gets_them(self):
        # Without a hand-over nobody takes them: they are gone when the terminal is given
        # back, and only what is typed afterwards reaches the shell.
        script = (f"{shlex.join(harness.intro_command(headless=False, instant=False))}; "
                  'echo ENDED; read -r line; echo "GOT:$line"')
        pid, master = spawn(["/bin/sh", "-c", script])
        typed = once(lambda: os.write(master, b"typed ahead\n"))
        after = []

        def callback(out):
            typed(out)
            if typed.done and not after and b"ENDED" in out:
                after.append(True)
                os.write(master, b"typed after\n")

        out, status, attrs = run(pid, master, callback)
        self.assertTrue(typed.done)
        intro_part = out[:out.rfind(b"\x1b[?1049l")]
        self.assertNotIn(b"typed ahead", intro_part, "not echoed during the intro")
        self.assertIn(b"GOT:typed after", out)
        self.assertNotIn(b"GOT:typed ahead", out)


if __name__ == "__main__":
    unittest.main()
