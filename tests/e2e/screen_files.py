"""Shared by the end-to-end tests: run the intro to its final screen, and read that
screen back from a .bin screenshot."""

import os
import pty
import select
import subprocess
import time

INTRO = os.environ.get("INTRO", "build/intro")
DISK = os.environ.get("INTRO_DISK", "build/disk")

# The sixteen text colours as a VGA shows them.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
BLANKS = (0x00, 0x20, 0xFF)  # cells that show only their background
FULL_BLOCK = 0xDB            # a cell that shows only its foreground


def run_intro(*args, **kwargs):
    """Runs the intro headless and instant to the hand-over point."""
    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    return subprocess.run(
        [INTRO, "-C", DISK, "--instant", "--headless", "--no-handover", *args],
        capture_output=True, env=env, timeout=60, **kwargs)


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


def run_in_pty(argv, env_extra=None, timeout=60):
    """Runs argv on a fresh pseudo-terminal; returns everything it wrote there and its
    wait status."""
    pid, master = pty.fork()
    if pid == 0:
        env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor")
        env.pop("NO_COLOR", None)
        env.update(env_extra or {})
        os.execvpe(argv[0], argv, env)
    out, deadline = b"", time.time() + timeout
    try:
        while time.time() < deadline:
            if select.select([master], [], [], 0.05)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the other side is closed
                    chunk = b""
                if chunk:
                    out += chunk
                    continue
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                return out, status
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        raise AssertionError(f"{argv[0]} did not end in time")
    finally:
        os.close(master)
