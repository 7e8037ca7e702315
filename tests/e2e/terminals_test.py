"""The real intro in the terminals a newcomer has: a stock xterm without COLORTERM gets
the 256-colour palette (brown stays brown), DEC terminals get no colour and only the
sequences of their own manuals, TERM=dumb gets no sequences at all, and under GNU screen
(no alternate screen by default) and tmux the shell's prompt never lands in the picture."""

import os
import shlex
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402

SEQUENCE = re.compile(rb"\x1b(\[[?]?[0-9;]*[A-Za-z@]|.)")
# VGA brown (170, 85, 0) as its nearest 256-colour entry (175, 95, 0).
BROWN_256 = b"48;5;130"
VT100 = re.compile(rb"\x1b\[(\d*(;\d*)?H|\d*[ABCD]|2J|\?7[hl]|((^|;)?[01457]?)*m)")
VT220 = re.compile(rb"\x1b\[(\d*(;\d*)?H|\d*[ABCDX]|2J|\?(7|25)[hl]|"
                   rb"((^|;)?(0|1|4|5|7|22|24|25|27)?)*m)")


class TerminalsTest(unittest.TestCase):
    def test_a_stock_xterm_gets_256_colours_and_brown_stays_brown(self):
        for term in ("xterm", "putty"):
            with self.subTest(term):
                status, out = self.run_without_colorterm(term)
                self.assertEqual(status, 0)
                self.assertIn(BROWN_256, out, "the article window's brown")
                self.assertNotIn(b"38;2;", out)
                self.assertIsNone(re.search(rb"\x1b\[[0-9;]*(;|\[)43m", out), "no ANSI yellow")

    def run_without_colorterm(self, term):
        pid, master = harness.spawn(harness.intro_command(headless=False),
                                     env_extra={"TERM": term, "COLORTERM": None})
        out, status, _ = harness.run(pid, master)
        return os.waitstatus_to_exitcode(status), out

    def test_dec_terminals_get_no_colour_and_only_their_sequences(self):
        for term, allowed in (("vt100", VT100), ("vt102", VT100), ("vt220", VT220),
                              ("vt320", VT220)):
            with self.subTest(term):
                status, out = self.run_without_colorterm(term)
                self.assertEqual(status, 0)
                unknown = [m.group(0) for m in SEQUENCE.finditer(out)
                           if not allowed.fullmatch(m.group(0))]
                self.assertEqual(unknown, [], "sequences the terminal does not know")
                self.assertIn(b"\x1b[7m", out.replace(b"\x1b[0;7m", b"\x1b[7m"),
                              "the notice window in reverse, as a monochrome display shows it")
                self.assertTrue(out.endswith(b"\x1b[H\x1b[2J" + (b"\x1b[?25h" if allowed is VT220
                                                                   else b"")),
                                "the picture is cleared at the end")

    def test_dumb_runs_headless_without_a_single_sequence(self):
        status, out = self.run_without_colorterm("dumb")
        self.assertEqual(status, 0)
        self.assertNotIn(b"\x1b", out)

    def test_gnu_screen_without_its_alternate_screen_leaves_no_picture(self):
        skips.need_tools(self, "screen", "screen")
        self.check_multiplexer(self.in_screen)

    def test_tmux_gives_the_shell_its_screen_back(self):
        skips.need_tools(self, "tmux", "tmux")
        self.check_multiplexer(self.in_tmux)

    def check_multiplexer(self, run_inside):
        with harness.Disk(prefix="terminals_") as scratch:
            script = scratch.write("run.sh", (
                f'#!/bin/sh\n{shlex.join(harness.intro_command(headless=False))} 2>/dev/null\n'
                f'printf "PROMPT-HERE"\ntouch "{scratch.dir}/done"\nsleep 60\n').encode())
            os.chmod(script, 0o755)
            shown = run_inside(script, scratch.dir)
        lines = shown.splitlines()
        self.assertTrue(lines and lines[0].startswith("PROMPT-HERE"), shown)
        self.assertNotIn("Merelblad", shown, "the title screen is gone")

    @staticmethod
    def wait_for(path):
        deadline = time.time() + 20
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.05)
        time.sleep(0.3)

    def in_screen(self, script, scratch):
        # -c /dev/null: screen's own defaults, which have the alternate screen off.
        name = f"intro-test-{os.getpid()}"
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("STY", None)
        proc = subprocess.Popen(["screen", "-c", "/dev/null", "-S", name, "-D", "-m", script],
                                env=env)
        try:
            self.wait_for(os.path.join(scratch, "done"))
            copy = os.path.join(scratch, "hardcopy.txt")
            subprocess.run(["screen", "-S", name, "-X", "hardcopy", copy], check=True, env=env)
            self.wait_for(copy)
            with open(copy, encoding="utf-8", errors="replace") as f:
                return f.read()
        finally:
            subprocess.run(["screen", "-S", name, "-X", "quit"], env=env)
            proc.wait(timeout=10)

    def in_tmux(self, script, scratch):
        socket = os.path.join(scratch, "tmux.sock")
        tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
        env = dict(os.environ)
        env.pop("TMUX", None)
        subprocess.run([*tmux, "new-session", "-d", "-x", "80", "-y", "25", script], check=True,
                       env=env)
        try:
            self.wait_for(os.path.join(scratch, "done"))
            return subprocess.run([*tmux, "capture-pane", "-p"], check=True, env=env,
                                  capture_output=True, text=True).stdout
        finally:
            subprocess.run([*tmux, "kill-server"], env=env)


if __name__ == "__main__":
    unittest.main()
