"""Keys typed while the intro owns the terminal are typed blind (echo is off). A run that
hands over leaves them for the main module (input_test.py); a run that ends without one
discards them when it gives the terminal back, so that whatever reads the terminal next
(the shell) never gets them: after --no-handover, after a run-time error, after a signal.
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

TYPED = b"q\x1bdate\n"  # what once made the shell say "qate: command not found"
AFTER = b"after\n"

# Runs the intro on the terminal it shares, then reads one line from that terminal as a
# shell would, and says what came.
NEXT_READER = r"""
import subprocess, sys
intro = subprocess.Popen(sys.argv[1:])
print("PID %d" % intro.pid, flush=True)
intro.wait()
print("ENDED", flush=True)
print("NEXT GOT:[%s]" % sys.stdin.readline().rstrip("\n"), flush=True)
"""


class TypeAheadTest(harness.DiskTest):
    def setUp(self):
        super().setUp()
        self.article()
        self.sample_module()

    def run_and_type(self, args, end_with=None):
        """Types TYPED once the first frame is out, optionally ends the intro with the
        signal `end_with`, then types AFTER for the next reader; returns the output."""
        pid, master = harness.spawn([sys.executable, "-c", NEXT_READER, harness.INTRO, *args])
        state = {"typed": False, "after": False}

        def on_output(out):
            if not state["typed"] and out.count(harness.FRAME_END) >= 1:
                state["typed"] = True
                os.write(master, TYPED)
                if end_with is not None:
                    # The keys reach the terminal's input queue through the kernel's
                    # work queue; typed by hand they are long there before any signal.
                    time.sleep(0.3)
                    intro_pid = int(out.split(b"PID ", 1)[1].split(b"\r\n", 1)[0])
                    os.kill(intro_pid, end_with)
            if state["typed"] and not state["after"] and b"ENDED" in out:
                state["after"] = True
                os.write(master, AFTER)

        out, status, _ = harness.run(pid, master, on_output, timeout=30)
        self.assertTrue(state["after"], "the intro ended and the next reader asked")
        self.assertEqual(os.WEXITSTATUS(status), 0)
        return out

    def test_nothing_typed_during_a_run_without_hand_over_reaches_the_next_reader(self):
        without_module = harness.Disk(prefix="intro-no-module-")
        self.addCleanup(without_module.close)
        without_module.article()
        no_module = without_module.dir
        cases = [
            ("--no-handover", ["-C", self.dir, "--no-handover"], None),
            ("run-time error (no MAIN.TBC)", ["-C", no_module], None),
            ("SIGTERM", ["-C", self.dir, "--no-handover"], signal.SIGTERM),
            ("SIGHUP", ["-C", self.dir], signal.SIGHUP),
        ]
        for name, args, end_with in cases:
            with self.subTest(name):
                out = self.run_and_type(args, end_with)
                got = out[out.find(b"NEXT GOT:"):].split(b"\r\n", 1)[0]
                self.assertEqual(got, b"NEXT GOT:[after]")
                self.assertNotIn(b"date", out, "never echoed either")


if __name__ == "__main__":
    unittest.main()
