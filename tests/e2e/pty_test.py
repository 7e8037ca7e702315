"""Runs the real intro in a pseudo-terminal and checks what the terminal shows and that
it is given back intact: after a normal end and after SIGINT during a wait."""

import os
import pty
import select
import signal
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import vt  # noqa: E402

INTRO = os.environ.get("INTRO", "build/intro")
DISK = os.environ.get("INTRO_DISK", "build/disk")


def spawn(args, env_extra=None):
    pid, master = pty.fork()
    if pid == 0:
        env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor")
        env.pop("NO_COLOR", None)
        env.update(env_extra or {})
        os.execve(INTRO, [INTRO] + args, env)
    return pid, master


def read_until_exit(pid, master, on_output=None, timeout=20):
    out = b""
    deadline = time.time() + timeout
    status = None
    while time.time() < deadline:
        r, _, _ = select.select([master], [], [], 0.05)
        if r:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                chunk = b""
            if chunk:
                out += chunk
                if on_output:
                    on_output(out)
                continue
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
            break
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise AssertionError("intro did not end in time")
    attrs = termios.tcgetattr(master)
    os.close(master)
    return out, status, attrs


class PtyTest(unittest.TestCase):
    def assert_restored(self, screen, attrs):
        self.assertFalse(screen.alternate, "alternate screen left")
        self.assertTrue(screen.cursor_visible, "cursor shown again")
        self.assertTrue(screen.autowrap, "autowrap back on")
        self.assertEqual(screen.sync_depth <= 0, True)
        self.assertTrue(attrs[3] & termios.ECHO, "echo back on")

    def test_normal_end_shows_the_screen_and_restores(self):
        shot = os.path.abspath("pty_final.txt")
        pid, master = spawn(["-C", DISK, "--instant", "--no-handover", "--screenshot", shot])
        out, status, attrs = read_until_exit(pid, master)
        screen = vt.Screen()
        screen.feed(out)
        self.assertTrue(os.WIFEXITED(status))
        self.assertIn(os.WEXITSTATUS(status), (0, 1))
        self.assert_restored(screen, attrs)
        self.assertEqual(len(screen.snapshots), 1)
        with open(shot, encoding="utf-8") as f:
            expected = f.read().rstrip("\n")
        self.assertEqual(screen.text(screen.snapshots[0]), expected)
        os.unlink(shot)

    def test_sigint_during_a_wait_restores_and_ends_by_the_signal(self):
        pid, master = spawn(["-C", DISK, "--no-handover"])
        sent = []

        def interrupt(out):
            # The first frame is written just before the first one-second wait.
            if not sent and b"\x1b[?2026l" in out:
                time.sleep(0.2)
                os.kill(pid, signal.SIGINT)
                sent.append(True)

        out, status, attrs = read_until_exit(pid, master, interrupt)
        self.assertTrue(sent, "the intro drew a frame")
        self.assertTrue(os.WIFSIGNALED(status), f"status {status}")
        self.assertEqual(os.WTERMSIG(status), signal.SIGINT)
        screen = vt.Screen()
        screen.feed(out)
        self.assert_restored(screen, attrs)


if __name__ == "__main__":
    unittest.main()
