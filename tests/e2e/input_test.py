"""The keyboard and standard input belong to the main module: the intro never reads,
echoes or flushes them. Keys typed during the intro reach a packed script module in the
order they were typed, and bytes waiting on a standard input pipe are still there after
the intro, headless or in a terminal."""

import fcntl
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402


# Reads one line from the terminal the intro left it in (echo off, line mode) and says
# what came, then gives the terminal back as any well-behaved main module would.
LINE_READER = b"""#!/bin/sh
IFS= read -r line
printf 'MODULE GOT:[%s]\\n' "$line"
stty echo
printf '\\033[?1049l\\033[?25h\\033[?7h'
"""
WAITING = b"keys waiting on standard input\n"


def unread(fd):
    """What is still waiting in the pipe `fd`, without blocking."""
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
    try:
        return os.read(fd, 65536)
    except BlockingIOError:
        return b""


class InputTest(harness.DiskTest):
    def setUp(self):
        super().setUp()
        self.article()
        self.sample_module()

    def test_keys_typed_during_the_intro_reach_the_module_in_order(self):
        self.pack(LINE_READER)
        pid, master = harness.spawn(self.command(handover=True, headless=False, instant=False))
        bursts = [b"first ", b"second ", b"third\n"]
        sent = []

        def type_ahead(out):
            # One burst per frame shown, so they fall into different moments of the intro.
            frames = out.count(harness.FRAME_END)
            if bursts and frames > len(sent):
                sent.append(bursts.pop(0))
                os.write(master, sent[-1])
                time.sleep(0.15)

        out, status, attrs = harness.run(pid, master, type_ahead)
        self.assertEqual(len(sent), 3, "all typed while the intro ran")
        self.assertEqual(os.WEXITSTATUS(status), 0)
        got = out.find(b"MODULE GOT:[first second third]")
        self.assertGreater(got, 0, "the module read the keys in order")
        for burst in sent:
            self.assertNotIn(burst.strip(), out[:got], "never echoed during the intro")

    def test_waiting_standard_input_stays_unread(self):
        for headless in (True, False):
            with self.subTest(headless=headless):
                read_end, write_end = os.pipe()
                os.write(write_end, WAITING)  # and kept open: no end of input either
                if headless:
                    proc = subprocess.Popen(self.command(), stdin=read_end,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    _, err = proc.communicate(timeout=30)
                    self.assertEqual(proc.returncode, 0, err)
                else:
                    pid, master = harness.spawn(self.command(headless=False),
                                                child_setup=lambda: os.dup2(read_end, 0))
                    _, status, _ = harness.run(pid, master)
                    self.assertEqual(os.WEXITSTATUS(status), 0)
                self.assertEqual(unread(read_end), WAITING)
                os.close(read_end)
                os.close(write_end)


if __name__ == "__main__":
    unittest.main()
