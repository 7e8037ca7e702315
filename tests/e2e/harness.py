"""What every end-to-end test shares: where the binaries and the disk are, a disk of the
test's own (DiskTest: a temporary folder with article and module writers), running the
intro in a pseudo-terminal or headless, the checks that the terminal was given back, and
reading a .bin screenshot back as cells.

The paths come from the environment CTest sets (INTRO, INTRO_DISK, INTRO_MODULE,
RENDER_SAMPLES), read here and nowhere else; outside CTest they default to a build in
build/."""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest


def _path(variable, default):
    return os.path.abspath(os.environ.get(variable, default))


INTRO = _path("INTRO", "build/intro")
DISK = _path("INTRO_DISK", "build/disk")
TOOL = _path("INTRO_MODULE", "build/intro-module")
RENDER_SAMPLES = _path("RENDER_SAMPLES", "build/tests/render_samples")

FRAME_END = b"\x1b[?2026l"  # the end of a synchronized update: one frame is out


# --- A pseudo-terminal ---------------------------------------------------------------

def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def spawn(argv, rows=25, columns=80, env_extra=None, child_setup=None):
    """Starts argv on a fresh pseudo-terminal of rows x columns (rows None: the size the
    system gives it), as a colour terminal in a UTF-8 locale; returns the pid and the
    master side, once the child runs argv: a signal sent before that would reach a copy of
    this script, not the program."""
    # Closed by the exec, or by the child's end: either way the read below returns.
    exec_read, exec_write = os.pipe()
    pid, master = pty.fork()
    if pid == 0:
        # Whatever fails here, the child must not go on as a copy of the test.
        try:
            os.close(exec_read)
            if rows is not None:
                set_size(sys.stdin.fileno(), rows, columns)
            if child_setup:
                child_setup()
            env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor", LANG="C.UTF-8")
            for name in ("NO_COLOR", "LC_ALL", "LC_CTYPE"):
                env.pop(name, None)
            # A value of None removes the variable.
            for name, value in (env_extra or {}).items():
                if value is None:
                    env.pop(name, None)
                else:
                    env[name] = value
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    os.close(exec_write)
    os.read(exec_read, 1)
    os.close(exec_read)
    return pid, master


def run(pid, master, on_output=None, timeout=20):
    """Reads until the child ends; returns output, wait status and the final terminal
    settings. The master is closed afterwards; a child still running at `timeout` is
    killed and the test fails."""
    out = b""
    deadline = time.time() + timeout
    try:
        while time.time() < deadline:
            r, _, _ = select.select([master], [], [], 0.02)
            if r:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the other side is closed
                    chunk = b""
                if chunk:
                    out += chunk
                    if on_output:
                        on_output(out)
                    continue
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                # Its last bytes may have come after the select above.
                rest = read_rest(master)
                if rest and on_output:
                    on_output(out + rest)
                return out + rest, status, termios.tcgetattr(master)
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise AssertionError(f"the child did not end within {timeout}s")
    finally:
        os.close(master)


def read_rest(master):
    """What is still to be read on the master of a child that has ended."""
    out = b""
    while select.select([master], [], [], 0)[0]:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other side is closed and nothing is left
            break
        if not chunk:
            break
        out += chunk
    return out


def run_in_pty(argv, env_extra=None, timeout=60):
    """Runs argv on a fresh pseudo-terminal of the system's size; returns everything it
    wrote there and its wait status."""
    pid, master = spawn(argv, rows=None, env_extra=env_extra)
    out, status, _ = run(pid, master, timeout=timeout)
    return out, status


def part_files(path):
    """The part files of the output file `path` beside it (NAME.PID.part and the like)."""
    folder, name = os.path.split(path)
    return sorted(f for f in os.listdir(folder or ".")
                  if f.startswith(name + ".") and f.endswith(".part"))


def once(action):
    """An on_output callback that runs `action` once, when the first frame is out."""
    done = []

    def callback(out):
        if not done and FRAME_END in out:
            done.append(True)
            action()

    callback.done = done
    return callback


def assert_restored(test, screen, attrs, what=""):
    """The terminal as it was before the intro: main screen, cursor shown, autowrap on,
    echo and line editing on. `screen` is a vt.Screen fed the output."""
    prefix = f"{what}: " if what else ""
    test.assertFalse(screen.alternate, prefix + "alternate screen left")
    test.assertTrue(screen.cursor_visible, prefix + "cursor shown again")
    test.assertTrue(screen.autowrap, prefix + "autowrap back on")
    test.assertTrue(attrs[3] & termios.ECHO, prefix + "echo back on")
    test.assertTrue(attrs[3] & termios.ICANON, prefix + "line editing back on")


# --- Headless runs and the screen they leave -----------------------------------------

# The sixteen text colours as a VGA shows them.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
BLANKS = (0x00, 0x20, 0xFF)  # cells that show only their background
FULL_BLOCK = 0xDB            # a cell that shows only its foreground


def intro_env(env_extra=None):
    """The environment a run gets: this one, without NO_COLOR, with `env_extra` on top (a
    value of None removes the variable)."""
    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    for name, value in (env_extra or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def intro_command(*args, disk=None, handover=False, headless=True, instant=True):
    """The command line of a run on `disk` (the sample disk unless given): headless and on
    the virtual clock unless told otherwise, and stopping where the main module would start
    (--no-handover) unless `handover`."""
    return [INTRO, "-C", disk or DISK,
            *(["--instant"] if instant else []),
            *(["--headless"] if headless else []),
            *([] if handover else ["--no-handover"]), *args]


def run_intro(*args, disk=None, handover=False, instant=True, env_extra=None, timeout=60,
              **kwargs):
    """Runs intro_command(*args, ...) headless; returns the completed process with its
    output as bytes."""
    return subprocess.run(intro_command(*args, disk=disk, handover=handover, instant=instant),
                          capture_output=True, env=intro_env(env_extra), timeout=timeout,
                          **kwargs)


def run_tool(*args, **kwargs):
    """Runs intro-module; returns the completed process with its output as bytes."""
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60, **kwargs)


class Disk:
    """A disk of a test's own: a fresh folder (`dir`) that close() removes with everything
    in it, and writers for what a magazine's disk holds. A context manager."""

    def __init__(self, prefix="intro-disk-"):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix=prefix))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name="R2.ASC"):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        """Writes `data` (bytes) to `name` on the disk; returns its path."""
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def article(self, data=None):
        """The sample disk's R2.ASC, or `data` as the article; returns its path."""
        if data is None:
            with open(os.path.join(DISK, "R2.ASC"), "rb") as f:
                data = f.read()
        return self.write("R2.ASC", data)

    def sample_module(self):
        """The sample disk's MAIN.TBC (the demo main module) on this disk."""
        return shutil.copy(os.path.join(DISK, "MAIN.TBC"), self.dir)

    def pack(self, code, *options):
        """Packs `code` (bytes) as this disk's MAIN.TBC with intro-module; `options` go to
        pack before -o. Returns the tool's completed process."""
        return run_tool("pack", "--code", self.write("code", code), *options,
                        "-o", self.path("MAIN.TBC"))

    def command(self, *args, **kwargs):
        return intro_command(*args, disk=self.dir, **kwargs)

    def run_intro(self, *args, **kwargs):
        return run_intro(*args, disk=self.dir, **kwargs)


class DiskTest(unittest.TestCase):
    """A test with a disk of its own for each test method: `self.disk`, with its folder as
    `self.dir` and its writers as methods of the test."""

    def setUp(self):
        super().setUp()
        self.disk = Disk(prefix=type(self).__name__ + "_")
        self.addCleanup(self.disk.close)
        self.dir = self.disk.dir

    def path(self, name="R2.ASC"):
        return self.disk.path(name)

    def write(self, name, data):
        return self.disk.write(name, data)

    def read(self, name):
        return self.disk.read(name)

    def article(self, data=None):
        return self.disk.article(data)

    def sample_module(self):
        return self.disk.sample_module()

    def pack(self, code, *options, expect=0):
        """Disk.pack, failing the test unless the tool ends with `expect`."""
        done = self.disk.pack(code, *options)
        self.assertEqual(done.returncode, expect, done.stderr)
        return done

    def command(self, *args, **kwargs):
        return self.disk.command(*args, **kwargs)

    def run_intro(self, *args, **kwargs):
        return self.disk.run_intro(*args, **kwargs)


def read_cells(path):
    """The .bin screenshot as 25 rows of 80 (character, attribute) pairs."""
    with open(path, "rb") as f:
        data = f.read()
    assert len(data) == 4000, len(data)
    return [[(data[(r * 80 + c) * 2], data[(r * 80 + c) * 2 + 1]) for c in range(80)]
            for r in range(25)]


def cell_colours(attribute):
    """Foreground, background and blink of an attribute byte."""
    return PALETTE[attribute & 0x0F], PALETTE[(attribute >> 4) & 0x07], bool(attribute & 0x80)


def solid_cells(cells):
    """(row, column, expected colour) for every cell that shows one colour only."""
    for r, row in enumerate(cells):
        for c, (ch, attr) in enumerate(row):
            fg, bg, _ = cell_colours(attr)
            if ch in BLANKS:
                yield r, c, bg
            elif ch == FULL_BLOCK:
                yield r, c, fg
