"""A small terminal emulator for the end-to-end tests: it understands exactly the
sequences the intro may send and fails loudly on anything else, so a stray control
byte in the output is a test failure rather than a silent glitch.

Each cell holds its character and the pen it was drawn with; a pen is a tuple
(foreground, background, bold, underline, blink, reverse, invisible) whose colours are
None (the terminal's default), ("ansi", n), ("256", n) or ("rgb", r, g, b). Erasing
(ECH, ED) leaves blanks in the current background when the terminal has back-colour
erase (bce), else in the default one."""

import re

CSI = re.compile(rb"\x1b\[([?]?)([0-9;]*)([A-Za-z@])")
# A sequence or character cut off by the next ESC, as when a signal handler gives the
# terminal back in the middle of a frame: terminals drop the unfinished part and start
# on the new sequence.
CUT_CSI = re.compile(rb"\x1b(\[[?]?[0-9;]*)?(?=\x1b)")
CUT_UTF8 = re.compile(
    rb"(?:[\xc0-\xdf]|[\xe0-\xef][\x80-\xbf]?|[\xf0-\xf7][\x80-\xbf]{0,2})(?=\x1b)")

PLAIN = (None, None, False, False, False, False, False)
FLAGS = {1: 2, 4: 3, 5: 4, 7: 5, 8: 6}  # SGR on-code -> pen index; off-codes are 20 + n
OFF = {22: 2, 24: 3, 25: 4, 27: 5, 28: 6}


def look(cell):
    """What a cell shows: a blank (or a concealed glyph) without underline or reverse
    shows only its background."""
    ch, pen = cell
    if (ch == " " or pen[6]) and not pen[3] and not pen[5]:
        return (" ", (None, pen[1], False, False, False, False, False))
    return cell


class Screen:
    def __init__(self, rows=25, columns=80, bce=True):
        self.rows, self.columns = rows, columns
        self.bce = bce
        self.alternate = False
        self.cursor_visible = True
        self.autowrap = True
        self.sync_depth = 0
        self.bells = 0
        self.cut = 0
        self.row, self.col = 1, 1
        self.pen = PLAIN
        self.main = self._blank()
        self.alt = self._blank()
        # The alternate screen each time it is left, as it was shown before the clear of
        # the restore (the clear that comes with autowrap back on: the intro's frames are
        # drawn with autowrap off).
        self.snapshots = []
        self.before_restore = None

    def _blank(self):
        return [[(" ", PLAIN) for _ in range(self.columns)] for _ in range(self.rows)]

    @property
    def grid(self):
        return self.alt if self.alternate else self.main

    def text(self, grid=None):
        grid = grid or self.grid
        return "\n".join("".join(ch for ch, _ in row) for row in grid)

    def feed(self, data: bytes):
        i = 0
        while i < len(data):
            b = data[i]
            cut = CUT_CSI.match(data, i) or CUT_UTF8.match(data, i)
            if cut:
                self.cut += 1
                i = cut.end()
            elif b == 0x1B:
                m = CSI.match(data, i)
                if not m:
                    raise ValueError(f"unknown escape at {i}: {data[i:i+12]!r}")
                self._csi(m.group(1).decode(), m.group(2).decode(), m.group(3).decode())
                i = m.end()
            elif b == 0x07:
                self.bells += 1
                i += 1
            elif b < 0x20 or b == 0x7F:
                raise ValueError(f"raw control byte {b:#x} at {i}")
            else:
                n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                self._put(data[i:i + n].decode("utf-8"))
                i += n

    def _put(self, ch):
        if 0x80 <= ord(ch) <= 0x9F:
            raise ValueError(f"C1 control U+{ord(ch):04X}: some terminals obey it")
        if not (1 <= self.row <= self.rows and 1 <= self.col <= self.columns):
            raise ValueError(f"write outside the terminal at {self.row},{self.col}")
        self.grid[self.row - 1][self.col - 1] = (ch, self.pen)
        if self.col < self.columns:
            self.col += 1
        elif self.autowrap:
            raise ValueError("autowrap must be off while the intro owns the terminal")

    def _erased(self):
        background = self.pen[1] if self.bce else None
        return (" ", (None, background, False, False, False, False, False))

    def _sgr(self, args):
        pen = list(self.pen)
        args = args or [0]
        i = 0
        while i < len(args):
            a = args[i]
            if a == 0:
                pen = list(PLAIN)
            elif a in FLAGS:
                pen[FLAGS[a]] = True
            elif a in OFF:
                pen[OFF[a]] = False
            elif 30 <= a <= 37 or 90 <= a <= 97:
                pen[0] = ("ansi", a - 30 if a < 90 else a - 90 + 8)
            elif 40 <= a <= 47 or 100 <= a <= 107:
                pen[1] = ("ansi", a - 40 if a < 100 else a - 100 + 8)
            elif a in (39, 49):
                pen[0 if a == 39 else 1] = None
            elif a in (38, 48) and args[i + 1:i + 2] == [5]:
                pen[0 if a == 38 else 1] = ("256", args[i + 2])
                i += 2
            elif a in (38, 48) and args[i + 1:i + 2] == [2]:
                pen[0 if a == 38 else 1] = ("rgb", *args[i + 2:i + 5])
                i += 4
            else:
                raise ValueError(f"unexpected SGR parameter {a} in {args}")
            i += 1
        self.pen = tuple(pen)

    def _csi(self, private, params, final):
        args = [int(p) if p else 0 for p in params.split(";")] if params else []
        if private == "?":
            on = final == "h"
            for mode in args:
                if mode == 1049:
                    if not on and self.alternate:
                        shown = self.before_restore or self.alt
                        self.snapshots.append([row[:] for row in shown])
                        self.before_restore = None
                    self.alternate = on
                elif mode == 25:
                    self.cursor_visible = on
                elif mode == 7:
                    self.autowrap = on
                elif mode == 2026:
                    self.sync_depth += 1 if on else -1
                else:
                    raise ValueError(f"unexpected private mode {mode}")
            return
        n = args[0] if args and args[0] else 1  # the count or position, 1 by default
        if final == "H":
            self.row = min(self.rows, n)
            self.col = min(self.columns, args[1] if len(args) > 1 and args[1] else 1)
        elif final in "ABCDGd":
            if final == "A":
                self.row = max(1, self.row - n)
            elif final == "B":
                self.row = min(self.rows, self.row + n)
            elif final == "C":
                self.col = min(self.columns, self.col + n)
            elif final == "D":
                self.col = max(1, self.col - n)
            elif final == "G":
                self.col = min(self.columns, n)
            else:
                self.row = min(self.rows, n)
        elif final == "J" and args == [2]:
            if self.alternate and self.autowrap:
                self.before_restore = [row[:] for row in self.alt]
            for r in range(self.rows):
                for c in range(self.columns):
                    self.grid[r][c] = self._erased()
        elif final == "X":
            for c in range(self.col, min(self.columns, self.col + n - 1) + 1):
                self.grid[self.row - 1][c - 1] = self._erased()
        elif final == "m":
            self._sgr(args)
        else:
            raise ValueError(f"unexpected CSI {private}{params}{final}")
