"""Runs the real intro on damaged, odd and hostile article files, the way disks copied
from old diskettes and archives turn up, and checks that every one ends promptly, within
bounded memory, with the right exit status and report, and that nothing of a file's
content ever reaches the terminal as a control sequence."""

import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import vt  # noqa: E402

INTRO = harness.INTRO
TIMEOUT_S = 30
MAX_RSS_KB = 200 * 1024  # far below what reading a 2 GiB file would take
NOBODY = 65534

LINES_21 = b"".join(b"line %d\r\n" % i for i in range(1, 22))
HOSTILE = (b"\x1b[2J\x1b]0;owned\x07\x9b31m\x1bc" * 2 + b"\r\n") * 5


def report(number, position):
    return f"intro: Error {number}  at pgm-ctr: {position}"


OK = None
OPEN_DENIED = report(75, 512)
TOO_MANY_LINES = report(9, 544)
MODULE_UNFIT = report(206, 1296)


SCRIPT, DATA, TEXT = b"#!/bin/sh\nexit 0\n", b"data", b"text"


def module(code=SCRIPT, data=DATA, text=TEXT, memory_kib=1, code_size=None):
    """A main-module file: the 128-byte header, then code, data and text constants."""
    header = struct.pack("<2sHHBBIHHHIII", b"rz", 1, 0x0110, 0x41, 0, memory_kib, 0, 0, 0x0464,
                         len(code) if code_size is None else code_size, len(data), len(text))
    return header + bytes(128 - len(header)) + code + data + text


def expected_for_length(n, code=len(SCRIPT), data=len(DATA), text=len(TEXT)):
    """The report for the module above cut to its first `n` bytes."""
    if n < 128:
        return MODULE_UNFIT
    if n < 128 + code:
        return report(5, 1312)
    if n < 128 + code + data:
        return report(5, 1320)
    if n < 128 + code + data + text:
        return report(206, 1328)
    return OK


def run_intro(directory, extra=(), preexec_fn=None, stdin=subprocess.DEVNULL, program=None):
    """Runs the intro (or its copy `program`) headless on `directory`; returns exit
    status, stderr, peak memory in KiB and seconds taken. Kills it and fails on a hang."""
    argv = harness.intro_command(*extra, disk=directory)
    if program:
        argv[0] = program
    with tempfile.TemporaryFile() as err:
        start = time.monotonic()
        proc = subprocess.Popen(
            argv,
            stdin=stdin, stdout=subprocess.DEVNULL, stderr=err, preexec_fn=preexec_fn)
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > TIMEOUT_S:
                proc.kill()
                proc.wait()
                raise AssertionError(f"no end within {TIMEOUT_S}s")
            time.sleep(0.01)
        proc.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        return proc.returncode, err.read().decode(errors="replace"), usage.ru_maxrss, \
            time.monotonic() - start


class Scratch(harness.Disk):
    """A disk with the sample article and main module, which --no-handover checks and does
    not start; `keep` holds descriptors (a FIFO's writer) until the run ends."""

    def __init__(self):
        super().__init__(prefix="intro-bad-")
        self.sample_module()
        self.article()
        self.keep = []

    def close(self):
        for fd in self.keep:
            os.close(fd)
        super().close()


def fifo_with_writer(data):
    def make(s):
        os.mkfifo(s.path())
        fd = os.open(s.path(), os.O_RDWR)  # a writer that never closes; RDWR does not block
        os.write(fd, data)
        s.keep.append(fd)
    return make


def sparse_file(s):
    with open(s.path(), "wb") as f:
        f.truncate(2 << 30)


def unix_socket(s):
    sock = socket.socket(socket.AF_UNIX)
    sock.bind(s.path())
    s.keep.append(sock.detach())


def as_module(make):
    """Turns a maker of R2.ASC into one of MAIN.TBC (the sample article stays)."""
    def module_maker(s):
        os.unlink(s.path("MAIN.TBC"))
        article = s.path("R2.ASC")
        os.rename(article, article + ".keep")
        make(s)
        os.rename(article, s.path("MAIN.TBC"))
        os.rename(article + ".keep", article)
    return module_maker


def module_file(data):
    return lambda s: s.write("MAIN.TBC", data)


# (what, how the article is made, the reports allowed: OK for a clean run)
ARTICLE_CASES = [
    ("a directory", lambda s: os.mkdir(s.path()), {OPEN_DENIED}),
    ("a FIFO without a writer: read as empty", lambda s: os.mkfifo(s.path()), {OK}),
    ("a FIFO whose writer says nothing", fifo_with_writer(b""), {OK}),
    ("a FIFO whose writer wrote a line and waits", fifo_with_writer(b"A\r\n"), {OK}),
    ("a FIFO holding 21 lines", fifo_with_writer(LINES_21), {TOO_MANY_LINES}),
    ("a link to /dev/zero: lines cut at 255 bytes",
     lambda s: os.symlink("/dev/zero", s.path()), {TOO_MANY_LINES}),
    ("a link to /dev/urandom: 0x1A may come first",
     lambda s: os.symlink("/dev/urandom", s.path()), {OK, TOO_MANY_LINES}),
    ("a link to /dev/null", lambda s: os.symlink("/dev/null", s.path()), {OK}),
    ("a link to /dev/full", lambda s: os.symlink("/dev/full", s.path()), {TOO_MANY_LINES}),
    ("a link to the controlling terminal, absent here",
     lambda s: os.symlink("/dev/tty", s.path()), {report(71, 512), OPEN_DENIED}),
    ("a 2 GiB sparse file", sparse_file, {TOO_MANY_LINES}),
    ("a dangling link", lambda s: os.symlink("gone", s.path()), {report(53, 512)}),
    ("a link to itself", lambda s: os.symlink("R2.ASC", s.path()), {report(76, 512)}),
    ("a socket", unix_socket, {report(71, 512)}),
    ("missing", lambda s: None, {report(53, 512)}),  # the sample copy is removed first
    ("empty", lambda s: s.write("R2.ASC", b""), {OK}),
    ("only 0x1A", lambda s: s.write("R2.ASC", b"\x1a" + LINES_21), {OK}),
    ("21 lines", lambda s: s.write("R2.ASC", LINES_21), {TOO_MANY_LINES}),
    ("a name in small letters", lambda s: s.write("r2.asc", b"A\r\n"), {OK}),
    ("a name in mixed case", lambda s: s.write("R2.aSc", b"A\r\n"), {OK}),
    ("a name with a trailing blank is another name",
     lambda s: s.write("R2.ASC ", b"A\r\n"), {report(53, 512)}),
    ("escape and CSI bytes everywhere", lambda s: s.write("R2.ASC", HOSTILE), {OK}),
    ("every byte value but 0x1A",
     lambda s: s.write("R2.ASC", bytes(b for b in range(256) if b != 0x1A) * 4), {OK}),
]


# The same for the main module, with the sample article in place.
MODULE_CASES = [
    ("a directory", as_module(lambda s: os.mkdir(s.path())), {report(75, 1280)}),
    ("missing", lambda s: os.unlink(s.path("MAIN.TBC")), {report(53, 1280)}),
    ("a FIFO without a writer", as_module(lambda s: os.mkfifo(s.path())), {MODULE_UNFIT}),
    ("a FIFO whose writer sent half a header", as_module(fifo_with_writer(module()[:64])),
     {MODULE_UNFIT}),
    ("a link to /dev/zero", as_module(lambda s: os.symlink("/dev/zero", s.path())),
     {MODULE_UNFIT}),
    ("a link to /dev/urandom", as_module(lambda s: os.symlink("/dev/urandom", s.path())),
     {MODULE_UNFIT}),
    ("a 2 GiB sparse file", as_module(sparse_file), {MODULE_UNFIT}),
    ("an absurd memory figure", module_file(module(memory_kib=0xFFFFFFFF)),
     {"intro: Error 258"}),
    ("4 GiB of code announced, 18 bytes there", module_file(module(code_size=0xFFFFFFFF)),
     {report(5, 1312)}),
    # Code for another system is refused only by a real start, which --no-handover skips.
    ("code that is not executable", module_file(module(code=b"just some text\n")), {OK}),
    ("an executable of no machine", module_file(module(code=b"\x7fELF" + bytes(60))), {OK}),
    ("a script for a missing interpreter", module_file(module(code=b"#!/no/such/shell\n")),
     {OK}),  # found out only by exec, which --no-handover does not reach
    ("the sample module", lambda s: None, {OK}),
]


class BadFilesTest(unittest.TestCase):
    def check_run(self, what, make, allowed, preexec_fn=None, program=None):
        s = Scratch()
        try:
            make(s)
            if preexec_fn:
                os.chmod(s.dir, 0o755)
            status, err, rss_kb, seconds = run_intro(s.dir, preexec_fn=preexec_fn,
                                                     program=program)
        finally:
            s.close()
        lines = err.splitlines()
        got = lines[0] if lines else OK
        self.assertIn(got, allowed, f"{what}: stderr {err!r}")
        self.assertLessEqual(len(lines), 2, f"{what}: one report at most, and its meaning")
        if got is not OK:
            self.assertEqual(len(lines), 2, f"{what}: the report is explained")
            self.assertTrue(lines[1].startswith("intro: ") and "Error" not in lines[1], what)
        self.assertEqual(status, 0 if got is OK else 1, what)
        self.assertLess(rss_kb, MAX_RSS_KB, f"{what}: bounded memory")
        return seconds

    def test_each_bad_article_gives_its_report_and_ends(self):
        for what, make, allowed in ARTICLE_CASES:
            with self.subTest(what):
                self.check_run(what, lambda s: (os.unlink(s.path()), make(s)), allowed)

    def test_each_bad_module_gives_its_report_and_ends(self):
        for what, make, allowed in MODULE_CASES:
            with self.subTest(what):
                self.check_run(what, make, allowed)

    def test_a_module_cut_short_anywhere(self):
        whole = module()
        for n in range(len(whole) + 1):
            with self.subTest(length=n):
                self.check_run(f"cut to {n} bytes", module_file(whole[:n]),
                               {expected_for_length(n)})

    def test_unreadable_files_are_access_denied(self):
        drop = None
        program = None
        if os.geteuid() == 0:
            # Root reads through any mode: run the intro as nobody, from a copy in a folder
            # of its own, since the build folder may lie where nobody cannot enter.
            place = tempfile.mkdtemp(prefix="intro-as-nobody-")
            self.addCleanup(shutil.rmtree, place)
            os.chmod(place, 0o755)
            program = shutil.copy(INTRO, place)
            os.chmod(program, 0o755)

            def drop():
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
        for name, position in (("R2.ASC", 512), ("MAIN.TBC", 1280)):
            with self.subTest(name):
                self.check_run(f"{name} unreadable", lambda s: os.chmod(s.path(name), 0),
                               {report(75, position)}, preexec_fn=drop, program=program)

    def test_control_bytes_in_the_article_never_reach_the_terminal(self):
        s = Scratch()
        try:
            s.write("R2.ASC", HOSTILE)
            pid, master = harness.spawn(s.command(headless=False))
            out, status, attrs = harness.run(pid, master)
        finally:
            s.close()
        screen = vt.Screen()
        screen.feed(out)  # fails on any sequence the presenter does not send
        self.assertEqual(os.WEXITSTATUS(status), 0)
        self.assertFalse(screen.alternate)
        shown = screen.text(screen.snapshots[0])
        self.assertIn("←[2J←]0;owned", shown, "ESC and BEL shown as their glyphs")
        self.assertIn("¢31m", shown, "0x9B shown as its glyph")
        self.assertEqual(screen.bells, HOSTILE.count(b"\x07"), "each bell code rings once, as a beep")


if __name__ == "__main__":
    unittest.main()
