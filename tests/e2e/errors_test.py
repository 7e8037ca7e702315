"""The real intro in a pseudo-terminal on disks that end it with a run-time error: the
report stays exactly as it was, and one more line says what it means for this run."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402


# A DOS program: what the main module of a real magazine disk holds.
DOS_CODE = b"MZ\x90\x00\x03\x00\x00\x00\x04\x00" + bytes(118)


class ErrorsTest(harness.DiskTest):
    def lines_after_the_run(self, *options):
        """The status and the lines written after the terminal was given back."""
        pid, master = harness.spawn(self.command(*options, headless=False, handover=True))
        out, status, _ = harness.run(pid, master)
        tail = out.decode("utf-8", "replace").rsplit("\x1b[?1049l", 1)[-1]
        lines = []
        for line in (l for l in tail.split("\r\n") if l):
            self.assertLessEqual(len(line), 80, "a terminal's line")
            if line.startswith(" " * len("intro: ")) and lines:
                lines[-1] += " " + line.lstrip()  # the same message, wrapped
            else:
                lines.append(line)
        return os.waitstatus_to_exitcode(status), lines

    def check(self, report, meaning, *options):
        status, lines = self.lines_after_the_run(*options)
        self.assertEqual(status, 1, lines)
        self.assertEqual(lines[-2:], ["intro: " + report, "intro: " + meaning])

    def test_a_missing_article(self):
        self.check("Error 53  at pgm-ctr: 512",
                   f"R2.ASC was not found in {self.dir}; run the intro in the magazine's "
                   "directory or give -C DIR")

    def test_an_article_that_is_a_directory_and_one_too_long(self):
        os.mkdir(self.path("R2.ASC"))
        self.check("Error 75  at pgm-ctr: 512",
                   f"R2.ASC in {self.dir} is a directory, not a file; put the magazine's "
                   "R2.ASC in its place, or give -C DIR for the magazine's directory")
        os.rmdir(self.path("R2.ASC"))
        os.mkdir(self.path("r2.asc"))
        self.check("Error 75  at pgm-ctr: 512",
                   f"R2.ASC in {self.dir} is a directory, not a file; put the magazine's "
                   "R2.ASC in its place, or give -C DIR for the magazine's directory")
        os.rmdir(self.path("r2.asc"))
        self.write("R2.ASC", b"".join(b"line %d\r\n" % n for n in range(21)))
        self.check("Error 9  at pgm-ctr: 544",
                   f"R2.ASC in {self.dir} has more than the 20 lines the intro can hold; "
                   "shorten the article to 20 lines")

    def test_a_missing_module(self):
        self.article()
        self.check("Error 53  at pgm-ctr: 1280",
                   f"MAIN.TBC was not found in {self.dir}, so there is no main module to "
                   "start; copy the magazine's main module there", "--no-handover")

    def test_a_dos_program_as_module_names_what_inspect_finds(self):
        self.article()
        self.write("MAIN.TBC", DOS_CODE)
        self.check("Error 206  at pgm-ctr: 1296",
                   f"MAIN.TBC in {self.dir} is no main module the intro can start (magic is "
                   "not \"rz\"); intro-module inspect MAIN.TBC shows what its header holds")
        inspect = harness.run_tool("inspect", "MAIN.TBC", cwd=self.dir, text=True)
        self.assertIn("refused with error 206: magic is not \"rz\"", inspect.stdout)

    def test_code_for_another_system_plays_with_no_handover(self):
        self.article()
        self.pack(DOS_CODE)
        self.check("Error 206  at pgm-ctr: 1344",
                   f"MAIN.TBC in {self.dir} holds code for another system (a real magazine "
                   "disk's module is such a case), which this one cannot start; "
                   "--no-handover plays the intro without it")
        status, lines = self.lines_after_the_run("--no-handover")
        self.assertEqual((status, lines), (0, []))

    def test_a_module_for_another_run_time(self):
        self.article()
        self.pack(b"#!/bin/sh\nexit 0\n")
        with open(self.path("MAIN.TBC"), "r+b") as f:
            f.seek(4)
            f.write(struct.pack("<H", 0x0111))
        self.check("Error 205  at pgm-ctr: 1296",
                   f"MAIN.TBC in {self.dir} was built for another run-time (run-time revision "
                   "is not 0x0110 0x41); build it for revision 0x0110 0x41, and see "
                   "intro-module inspect MAIN.TBC", "--no-handover")


if __name__ == "__main__":
    unittest.main()
