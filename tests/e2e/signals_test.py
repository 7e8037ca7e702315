"""Signals and faults around the real intro: SIGINT, SIGQUIT, SIGTERM and SIGHUP at any
moment give the terminal back and end the intro by that signal; a vanished reader of
standard output or error ends it quietly; a terminal closed under it ends it without
spinning."""

import os
import random
import resource
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import vt  # noqa: E402

INTRO = harness.INTRO
DISK = harness.DISK
SEED = int(os.environ.get("INTRO_SIGNAL_SEED", time.time_ns() % 100000))
MOMENTS_PER_SIGNAL = 6
MAX_CPU_S = 1.0  # the intro sleeps through its waits; anything near its run time is a spin


def no_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT's, in the disk directory


def drain_until(pid, master, moment=None, seen=None, timeout=20):
    """Reads the terminal until `moment` (monotonic), until `seen(out)` holds, or until the
    child's end; returns output and the wait status if it ended. Waiting for `seen` longer
    than `timeout` fails."""
    out = b""
    end = time.monotonic() + timeout
    while moment is None or time.monotonic() < moment:
        if seen and seen(out):
            break
        if moment is None and time.monotonic() > end:
            raise AssertionError(f"not seen within {timeout}s; the output so far: {out[-200:]!r}")
        r, _, _ = select.select([master], [], [], 0.005)
        if r:
            try:
                out += os.read(master, 65536)
            except OSError:
                pass
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return out + harness.read_rest(master), status
    return out, None


def wait_with_usage(pid, timeout):
    """Waits for `pid`; returns its status and CPU seconds, or kills it and fails."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            return status, usage.ru_utime + usage.ru_stime
        time.sleep(0.02)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    raise AssertionError(f"no end within {timeout}s")


class SignalTest(unittest.TestCase):
    def assert_restored(self, out, attrs, what):
        screen = vt.Screen()
        screen.feed(out)  # a frame cut off by the signal must still parse
        harness.assert_restored(self, screen, attrs, what)

    def intro_seconds(self):
        start = time.monotonic()
        pid, master = harness.spawn(harness.intro_command(headless=False, instant=False))
        harness.run(pid, master)
        return time.monotonic() - start

    def test_restore_signals_at_random_moments(self):
        rng = random.Random(SEED)
        length = self.intro_seconds()
        for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
            # The very start, then anywhere up to a little past the normal end.
            moments = [0.0] + [rng.uniform(0, length + 0.1) for _ in range(MOMENTS_PER_SIGNAL)]
            for delay in moments:
                what = f"{sig.name} after {delay:.3f}s (seed {SEED})"
                with self.subTest(what):
                    pid, master = harness.spawn(harness.intro_command(headless=False, instant=False),
                                                 child_setup=no_core_dumps)
                    out, status = drain_until(pid, master, time.monotonic() + delay)
                    if status is None:
                        os.kill(pid, sig)
                        rest, status, attrs = harness.run(pid, master)
                        out += rest
                    else:
                        attrs = termios.tcgetattr(master)
                        os.close(master)
                    if os.WIFSIGNALED(status):
                        self.assertEqual(os.WTERMSIG(status), sig, what)
                    else:
                        self.assertEqual(os.WEXITSTATUS(status), 0, f"{what}: ran to its end")
                    self.assert_restored(out, attrs, what)

    def test_a_signal_during_a_recording_leaves_no_part_file(self):
        # Headless there is no terminal session, and still the files must go.
        with harness.Disk(prefix="intro-signal-files-") as disk:
            work = disk.dir
            for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
                for headless in (False, True):
                    what = f"{sig.name}, {'headless' if headless else 'on a terminal'}"
                    with self.subTest(what):
                        files = ["--record", os.path.join(work, "run.cast"),
                                 "--screenshot", os.path.join(work, "shot.txt")]
                        argv = harness.intro_command(*files, headless=False, instant=False)
                        if headless:
                            argv.append("--headless")
                        pid, master = harness.spawn(argv, child_setup=no_core_dumps)
                        # Its part file is there once the intro has begun, however long
                        # that takes on a busy machine.
                        recording = os.path.join(work, "run.cast")
                        out, status = drain_until(
                            pid, master, seen=lambda _: harness.part_files(recording))
                        self.assertIsNone(status, f"{what}: still running")
                        self.assertEqual(harness.part_files(recording), [f"run.cast.{pid}.part"],
                                         f"{what}: the recording is being written")
                        os.kill(pid, sig)
                        _, status, _ = harness.run(pid, master)
                        self.assertTrue(os.WIFSIGNALED(status), f"{what}: status {status}")
                        self.assertEqual(os.WTERMSIG(status), sig, what)
                        self.assertEqual(os.listdir(work), [], f"{what}: nothing left")

    def test_a_closed_reader_ends_the_intro_quietly(self):
        cases = [
            ("--help onto a closed pipe", ["--help"], "stdout", 0),
            ("a headless run onto a closed pipe", ["-C", DISK, "--instant", "--no-handover"],
             "stdout", 0),
            ("an error report onto a closed pipe", ["-C", "/", "--instant", "--no-handover"],
             "stderr", 1),
        ]
        for what, args, stream, expected in cases:
            with self.subTest(what):
                read_end, write_end = os.pipe()
                os.close(read_end)
                proc = subprocess.Popen([INTRO, *args], stdin=subprocess.DEVNULL,
                                        **{stream: write_end})
                os.close(write_end)
                self.assertEqual(proc.wait(timeout=30), expected, f"{what}: no SIGPIPE")

    def test_help_into_head_ends_without_a_signal(self):
        script = f'"{INTRO}" --help | head -c 10; echo " status=${{PIPESTATUS[0]}}"'
        done = subprocess.run(["bash", "-c", script], capture_output=True, timeout=30)
        self.assertEqual(done.stdout, b"usage: int status=0\n")

    def test_a_terminal_closed_under_the_intro(self):
        for ignore_hangup in (False, True):
            what = "hang-up ignored" if ignore_hangup else "hang-up at its default"
            with self.subTest(what):
                setup = (lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)) \
                    if ignore_hangup else None
                pid, master = harness.spawn(harness.intro_command(headless=False, instant=False),
                                             child_setup=setup)
                out, status = drain_until(pid, master, seen=lambda out: harness.FRAME_END in out)
                self.assertIsNone(status, "still running when the terminal goes")
                os.close(master)
                status, cpu_s = wait_with_usage(pid, timeout=15)
                self.assertLess(cpu_s, MAX_CPU_S, f"{what}: no spinning")
                if ignore_hangup:
                    # Nobody watches any more; the intro runs to its end as it would.
                    self.assertTrue(os.WIFEXITED(status), f"{what}: status {status}")
                    self.assertEqual(os.WEXITSTATUS(status), 0)
                else:
                    self.assertTrue(os.WIFSIGNALED(status), f"{what}: status {status}")
                    self.assertEqual(os.WTERMSIG(status), signal.SIGHUP)


if __name__ == "__main__":
    unittest.main()
