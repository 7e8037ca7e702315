"""The demo main module on the sample disk, after a real hand-over in a pseudo-terminal:
it draws as the intro drew (colour depth, back-colour erase), redraws after a stop and
continue and after a resize, names the key it got, says how to end it on a terminal too
small for its window, and in plain words where the intro ran headless (TERM=dumb)."""

import os
import shlex
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import vt  # noqa: E402

PROMPT = b"Press a key to end."
ENTER, LEAVE = b"\x1b[?1049h", b"\x1b[?1049l"
FRAME_END = b"\x1b[?2026l"


class Typist:
    """An on_output callback that waits for each expected piece of output in turn (after
    what the one before found) and then sends its bytes."""

    def __init__(self, master, steps):
        self.master, self.steps = master, list(steps)
        self.at = 0

    def __call__(self, out):
        if not self.steps:
            return
        wanted, action = self.steps[0]
        found = out.find(wanted, self.at)
        if found < 0:
            return
        self.at = found + len(wanted)
        self.steps.pop(0)
        time.sleep(0.05)
        action()


# The intro on the sample disk in a terminal, on the virtual clock, on to the demo module.
def in_terminal(*options):
    return harness.intro_command(*options, handover=True, headless=False)


class DemoModuleTest(unittest.TestCase):
    def run_module(self, steps, argv=None, **spawn_options):
        pid, master = harness.spawn(argv or in_terminal(), **spawn_options)
        typist = Typist(master, [(w, a if callable(a) else (lambda b=a: os.write(master, b)))
                                 for w, a in steps])
        out, status, attrs = harness.run(pid, master, typist)
        self.assertEqual(typist.steps, [], "every step was taken")
        return out, status, typist

    def test_without_back_colour_erase_the_module_keeps_every_background(self):
        # GNU screen erases in the default colours: the module must know that as the intro
        # did, or its first frame, a full redraw, loses the bands and the window fills.
        out, status, _ = self.run_module([(PROMPT, b"q")], env_extra={"TERM": "screen"})
        self.assertEqual(os.WEXITSTATUS(status), 0)
        screen = vt.Screen(bce=False)
        screen.feed(out[:out.rfind(LEAVE) + len(LEAVE)])
        grid = screen.snapshots[-1]
        self.assertIn("Got key 'q'. Goodbye.", screen.text(grid))
        looks = {}
        for row in grid:
            for cell in row:
                ch, pen = vt.look(cell)
                if ch == " ":
                    looks.setdefault(pen[1], 0)
                    looks[pen[1]] += 1
        # Every blank of the title screen has a colour of its own: the flag bands, the
        # border, the windows; nothing is left in the terminal's default colour.
        self.assertNotIn(None, looks, looks)

    def test_the_module_draws_in_the_colour_depth_the_intro_drew_in(self):
        # The environment says 24-bit colour; the intro was told 16 colours.
        out, status, _ = self.run_module(
            [(PROMPT, b"q")], argv=in_terminal("--colors", "16"))
        self.assertEqual(os.WEXITSTATUS(status), 0)
        screen = vt.Screen()
        screen.feed(out[:out.rfind(LEAVE) + len(LEAVE)])
        kinds = {colour[0] for row in screen.snapshots[-1] for _, pen in row
                 for colour in pen[:2] if colour}
        self.assertEqual(kinds, {"ansi"})

    def test_ctrl_z_and_fg_while_the_module_waits_redraw_its_screen(self):
        script = f"set -m; {shlex.join(in_terminal())}; fg"
        out, status, typist = self.run_module(
            [(PROMPT, b"\x1a"), (ENTER, b""), (PROMPT, b"q")],
            argv=["/bin/bash", "--norc", "--noprofile", "-c", script])
        self.assertEqual(os.WEXITSTATUS(status), 0)
        stopped = out.find(LEAVE, out.find(PROMPT))
        resumed = out.find(ENTER, stopped)
        self.assertGreater(stopped, 0, "terminal given back when stopped")
        self.assertGreater(resumed, stopped, "taken again on fg")
        self.assertIn(b"\x1b[2J", out[resumed:], "redrawn in full")
        # From the moment the terminal is taken again (the shell wrote its job line before)
        # to the end of the redrawn frame.
        redrawn = out.find(FRAME_END, out.find(PROMPT, resumed)) + len(FRAME_END)
        screen = vt.Screen()
        screen.feed(out[resumed:redrawn])
        shown = screen.text()
        self.assertIn("KOR Merelblad Nr. 7", shown, "the intro's screen is back")
        self.assertIn("Press a key to end.", shown, "and the module's window")

    def test_a_resize_while_the_module_waits_redraws_its_screen(self):
        resized = []

        def resize():
            resized.append(True)
            harness.set_size(self.master, 30, 100)

        pid, self.master = harness.spawn(in_terminal())
        typist = Typist(self.master, [(PROMPT, resize),
                                      (b"\x1b[2J", lambda: os.write(self.master, b"q"))])
        out, status, _ = harness.run(pid, self.master, typist)
        self.assertEqual(typist.steps, [], "redrawn in full after the resize")
        self.assertEqual(os.WEXITSTATUS(status), 0)

    def test_keys_are_shown_by_name(self):
        cases = [(b"\r", "key Enter"), (b"\n", "key Enter"), (b"\x1b", "key Esc"),
                 (b"\t", "key Tab"), (b"\x7f", "key Backspace"), (b" ", "key Space"),
                 (b"k", "key 'k'"), (b"\x01", "key 0x01"), (b"", "no key (end of input)"),
                 (b"\x1b[A", "key Up"), (b"\x1bOP", "key F1"), (b"\x1b[15~", "key F5"),
                 (b"\x1b[1;5D", "key Ctrl+Left"), ("é".encode(), "key 'é'")]
        for typed, name in cases:
            with self.subTest(name):
                done = harness.run_intro(handover=True, input=typed, timeout=30)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.decode().endswith("; " + name + "\n"), done.stdout)

    def test_a_key_sequence_is_read_whole_and_nothing_of_it_reaches_the_shell(self):
        # What the next program on the terminal (the shell) would read once the module
        # has ended, read without waiting for a line.
        leftover = ("import os, select, termios; a = termios.tcgetattr(0); "
                    "a[3] &= ~termios.ICANON; termios.tcsetattr(0, termios.TCSANOW, a); "
                    "r = select.select([0], [], [], 0.5)[0]; "
                    "print('LEFT', repr(os.read(0, 100) if r else b''))")
        script = f'{shlex.join(in_terminal())}; exec "$1" -c "$2"'
        argv = ["sh", "-c", script, "sh", sys.executable, leftover]
        cases = [("Up at the prompt", [(PROMPT, b"\x1b[A")], "Up"),
                 ("F1 at the prompt", [(PROMPT, b"\x1bOP")], "F1"),
                 ("é at the prompt", [(PROMPT, "é".encode())], "'\x82'"),
                 ("Delete typed during the intro", [(FRAME_END, b"\x1b[3~")], "Delete")]
        for what, steps, shown in cases:
            with self.subTest(what):
                out, status, _ = self.run_module(steps, argv=argv)
                self.assertEqual(os.WEXITSTATUS(status), 0)
                screen = vt.Screen()
                screen.feed(out[:out.rfind(LEAVE) + len(LEAVE)])
                self.assertIn(f"Got key {shown}. Goodbye.",
                              screen.text(screen.snapshots[-1]).replace("\u00e9", "\x82"))
                self.assertIn(b"LEFT b''", out)

    def test_a_40x10_terminal_still_shows_how_to_end_the_module(self):
        out, status, typist = self.run_module([(PROMPT, b"q")], rows=10, columns=40)
        self.assertEqual(os.WEXITSTATUS(status), 0)
        shown = out.find(FRAME_END, out.find(PROMPT)) + len(FRAME_END)
        screen = vt.Screen(rows=10, columns=40)
        # From the last take-over on: the lines about the small window are written on the
        # normal screen, before the intro and again just before the hand-over.
        start = out.rindex(b"\x1b[?1049h", 0, shown)
        screen.feed(b"\x1b[?7l" + out[start:shown])  # raises on any write outside 40x10
        self.assertEqual(screen.text().splitlines()[-1].rstrip(), "Press a key to end.")

    def test_a_dumb_terminal_is_told_in_plain_text(self):
        out, status, typist = self.run_module([(PROMPT, b"q")], env_extra={"TERM": "dumb"})
        self.assertEqual(os.WEXITSTATUS(status), 0)
        self.assertIn(b"MAIN.TBC: Press a key to end.\r\n", out)
        self.assertNotIn(b"\x1b", out, "no sequence a dumb terminal cannot show")
        self.assertIn(b"key 'q'", out)


if __name__ == "__main__":
    unittest.main()
