"""Runs the real intro up to the hand-over: shell-script modules packed with
intro-module record what they received on descriptor 3, and refused modules must end
the intro with their error report."""

import os
import struct
import subprocess
import sys
import termios
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import vt  # noqa: E402


# What the probe finds on each display: pixelWidth, pixelHeight, graphicsMode,
# displayBits; the image's kind code.
KINDS = {
    "mda": (0, 0, 0.0, 3, 0),
    "hercules": (720, 348, 2.0, 3, 1),
    "cga": (640, 200, 2.0, 2, 2),
    "ega": (640, 350, 9.0, 2, 3),
    "ega-mono": (640, 350, 10.0, 3, 4),
    "mcga": (640, 480, 11.0, 2, 5),
    "vga": (640, 480, 12.0, 2, 6),
}

RECORDER = b"""#!/bin/sh
head -c 18 <&3 > block.bin
cat /dev/fd/3 > image.bin
echo "$$" > pid.txt
pwd > cwd.txt
if (printf x >&3) 2>/dev/null; then echo writable; else echo refused; fi > fd3.txt
"""


def block_bytes(width, height, mode, bits):
    return struct.pack("<hhfhhhf", width, height, mode, bits, 1, 67, 0.0)


class Image:
    """The hand-over image, read by its directory."""

    def __init__(self, data):
        self.data = data
        (self.magic, self.version, self.signature, self.fixed, self.size) = struct.unpack_from(
            "<4sHHHI", data, 18)
        sections = struct.unpack_from("<8I", data, 32)
        self.sections = {name: data[sections[2 * i]:sections[2 * i] + sections[2 * i + 1]]
                         for i, name in enumerate(["data", "text", "screen", "terminal"])}


class HandOverTest(harness.DiskTest):
    def setUp(self):
        super().setUp()
        self.article()

    def pack(self, code=RECORDER, *options, expect=0):
        return super().pack(code, *options, expect=expect)

    def intro(self, *options, stdin=subprocess.DEVNULL):
        """A headless run that goes on to the hand-over unless `options` stop it."""
        proc = subprocess.Popen(self.command(*options, handover=True), stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = proc.communicate(timeout=30)
        return proc.pid, proc.returncode, out, err

    def test_the_module_receives_the_block_and_the_screen_on_every_display(self):
        for kind, (width, height, mode, bits, code) in KINDS.items():
            with self.subTest(kind=kind):
                self.pack(RECORDER, "--data", self.write("d", b"\x00data\xff"),
                          "--text", self.write("t", b"text constants"))
                pid, status, out, err = self.intro("--display", kind, "--screenshot",
                                                   self.path("x.bin"))
                self.assertEqual(status, 0, err)
                self.assertEqual(self.read("block.bin"), block_bytes(width, height, mode, bits))
                image = Image(self.read("image.bin"))
                self.assertEqual((image.magic, image.version, image.signature, image.fixed),
                                 (b"RZHO", 2, 0x0464, 64))
                self.assertEqual(image.size, len(image.data))
                self.assertEqual(image.sections["data"], b"\x00data\xff")
                self.assertEqual(image.sections["text"], b"text constants")
                screen = image.sections["screen"]
                self.assertEqual(screen[:4000], self.read("x.bin"), "cells as the intro left them")
                # attribute, cursor row and column, pendingWrap, mode, switch, columns, kind
                self.assertEqual(tuple(screen[4000:4008]), (0x1F, 16, 1, 0, 0, 0, 80, code))
                self.assertEqual(image.sections["terminal"], b"\x02\x00\x00\x00", "headless")
                self.assertEqual(int(self.read("pid.txt")), pid, "same process")
                self.assertEqual(os.path.realpath(self.read("cwd.txt").decode().strip()),
                                 os.path.realpath(self.dir))
                self.assertEqual(self.read("fd3.txt"), b"refused\n", "image is read-only")

    def test_refused_modules_end_the_intro_with_their_report(self):
        cases = [
            ("signature", RECORDER, ["--signature", "0x0465"], "Error 203  at pgm-ctr: 1296"),
            ("memory", RECORDER, ["--memory", "4294967295"], "Error 258"),
            ("coprocessor present", RECORDER, ["--coprocessor"], None),
            ("not startable", b"just text\n", [], "Error 206  at pgm-ctr: 1344"),
            ("interpreter missing", b"#!/no/such/shell\n", [], "Error 206  at pgm-ctr: 1344"),
        ]
        for name, code, options, report in cases:
            with self.subTest(name):
                if os.path.exists(self.path("block.bin")):
                    os.unlink(self.path("block.bin"))
                self.pack(code, *options)
                _, status, _, err = self.intro()
                if report is None:
                    self.assertEqual(status, 0, err)
                    continue
                self.assertEqual(err.decode().splitlines()[0], "intro: " + report)
                self.assertEqual(status, 1)
                self.assertFalse(os.path.exists(self.path("block.bin")))

    def test_files_that_end_early_or_are_missing(self):
        self.pack(RECORDER, "--data", self.write("d", b"12345"), "--text", self.write("t", b"ab"))
        whole = self.read("MAIN.TBC")
        cases = [(127, "Error 206  at pgm-ctr: 1296"), (130, "Error 5  at pgm-ctr: 1312"),
                 (len(whole) - 4, "Error 5  at pgm-ctr: 1320"),
                 (len(whole) - 1, "Error 206  at pgm-ctr: 1328")]
        for length, report in cases:
            with self.subTest(length=length):
                self.write("MAIN.TBC", whole[:length])
                _, status, _, err = self.intro()
                self.assertEqual(err.decode().splitlines()[0], "intro: " + report)
        os.unlink(self.path("MAIN.TBC"))
        _, status, _, err = self.intro("--screenshot", self.path("x.txt"))
        self.assertEqual(err.decode().splitlines()[0], "intro: Error 53  at pgm-ctr: 1280")
        self.assertEqual(status, 1)
        with open(self.path("x.txt"), encoding="utf-8") as f:
            self.assertIn("Error 53  at pgm-ctr: 1280 ", f.read())

    def test_no_handover_checks_the_module_and_starts_nothing(self):
        self.pack()
        _, status, _, err = self.intro("--no-handover")
        self.assertEqual(status, 0, err)
        self.assertFalse(os.path.exists(self.path("block.bin")))
        self.pack(RECORDER, "--signature", "1")
        _, status, _, err = self.intro("--no-handover")
        self.assertIn(b"Error 203", err)

    def test_the_demo_module_on_the_sample_disk_takes_a_waiting_key(self):
        proc = harness.run_intro(handover=True, input=b"k", timeout=30)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout.decode(),
                         "MAIN.TBC: pixelWidth 640, pixelHeight 480, graphicsMode 12, "
                         "displayBits 2, handOverFlag 1, handOverCode 67, startValue 0; "
                         "key 'k'\n")

    def test_in_a_terminal_the_module_takes_over_the_screen_and_the_typed_key(self):
        # Real time: the key is typed while the intro still runs, long before the module.
        pid, master = harness.spawn(harness.intro_command(handover=True, headless=False,
                                                          instant=False))
        typed = harness.once(lambda: os.write(master, b"q"))
        out, status, attrs = harness.run(pid, master, typed)
        self.assertTrue(typed.done)
        self.assertEqual(os.WEXITSTATUS(status), 0)
        leave = b"\x1b[?1049l"
        self.assertEqual(out.count(b"\x1b[?1049h"), 1, "the alternate screen is entered once")
        self.assertEqual(out.count(leave), 1, "and left once, by the module")
        end = out.rfind(leave) + len(leave)
        screen = vt.Screen()
        screen.feed(out[:end])
        shown = screen.text(screen.snapshots[-1])
        self.assertIn("KOR Merelblad Nr. 7", shown, "the intro's screen is still there")
        self.assertIn("Got key 'q'. Goodbye.", shown)
        self.assertTrue(screen.cursor_visible and screen.autowrap)
        self.assertTrue(attrs[3] & termios.ECHO, "echo back on")
        self.assertIn(b"key 'q'", out[end:])

    def test_the_tool_reports_by_exit_status(self):
        self.pack()
        fit = harness.run_tool("inspect", self.path("MAIN.TBC"))
        self.assertEqual(fit.returncode, 0)
        self.assertIn(b"result: fit to start", fit.stdout)
        self.pack(RECORDER, "--signature", "7")
        unfit = harness.run_tool("inspect", self.path("MAIN.TBC"))
        self.assertEqual(unfit.returncode, 1)
        self.assertIn(b"refused with error 203", unfit.stdout)
        self.assertEqual(harness.run_tool("pack").returncode, 2)
        missing = harness.run_tool("inspect", self.path("none"))
        self.assertEqual(missing.returncode, 1)


if __name__ == "__main__":
    unittest.main()
