"""A small terminal emulator for the end-to-end tests: it understands exactly the
sequences the intro may send and fails loudly on anything else, so a stray control
byte in the output is a test failure rather than a silent glitch."""

import re

CSI = re.compile(rb"\x1b\[([?]?)([0-9;]*)([A-Za-z@])")
# A sequence or character cut off by the next ESC, as when a signal handler gives the
# terminal back in the middle of a frame: terminals drop the unfinished part and start
# on the new sequence.
CUT_CSI = re.compile(rb"\x1b(\[[?]?[0-9;]*)?(?=\x1b)")
CUT_UTF8 = re.compile(
    rb"(?:[\xc0-\xdf]|[\xe0-\xef][\x80-\xbf]?|[\xf0-\xf7][\x80-\xbf]{0,2})(?=\x1b)")


class Screen:
    def __init__(self, rows=25, columns=80):
        self.rows, self.columns = rows, columns
        self.alternate = False
        self.cursor_visible = True
        self.autowrap = True
        self.sync_depth = 0
        self.bells = 0
        self.cut = 0
        self.row, self.col = 1, 1
        self.sgr = "0"
        self.main = self._blank()
        self.alt = self._blank()
        self.snapshots = []  # the alternate screen each time it is left

    def _blank(self):
        return [[(" ", "0") for _ in range(self.columns)] for _ in range(self.rows)]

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
        self.grid[self.row - 1][self.col - 1] = (ch, self.sgr)
        if self.col < self.columns:
            self.col += 1
        elif self.autowrap:
            raise ValueError("autowrap must be off while the intro owns the terminal")

    def _csi(self, private, params, final):
        args = [int(p) if p else 0 for p in params.split(";")] if params else []
        if private == "?":
            on = final == "h"
            for mode in args:
                if mode == 1049:
                    if not on and self.alternate:
                        self.snapshots.append([row[:] for row in self.alt])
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
        if final == "H":
            self.row = min(self.rows, args[0] if args and args[0] else 1)
            self.col = min(self.columns, args[1] if len(args) > 1 and args[1] else 1)
        elif final == "C":
            self.col = min(self.columns, self.col + (args[0] if args and args[0] else 1))
        elif final == "J" and args == [2]:
            for r in range(self.rows):
                for c in range(self.columns):
                    self.grid[r][c] = (" ", self.sgr)
        elif final == "X":
            for c in range(self.col, min(self.columns, self.col + (args[0] or 1) - 1) + 1):
                self.grid[self.row - 1][c - 1] = (" ", self.sgr)
        elif final == "m":
            self.sgr = params or "0"
        else:
            raise ValueError(f"unexpected CSI {private}{params}{final}")
