"""The .html screenshot in a real browser: headless Chromium renders the page, and the
centre of every single-colour cell must have that cell's colour from the .bin
screenshot of the same run. Exits 77 (skipped) where no Chromium is installed."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402
import png  # noqa: E402
from harness import (BLANKS, FULL_BLOCK, PALETTE, read_cells, run_intro,  # noqa: E402
                     solid_cells)

SKIP = 77
PAGE_BACKGROUND = (0x30, 0x30, 0x30)
ROW_HEIGHT = 16


def browser():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return name
    return None


def screenshot(page, out, profile):
    args = [browser(), "--headless", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run",
            "--hide-scrollbars", "--force-device-scale-factor=1",
            f"--user-data-dir={profile}", f"--screenshot={out}", "--window-size=900,480",
            "file://" + page]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses to sandbox itself as root
    done = subprocess.run(args, capture_output=True, timeout=120)
    if done.returncode != 0 or not os.path.exists(out):
        sys.exit(f"chromium failed ({done.returncode}): {done.stderr.decode()[-2000:]}")


def screen_width(image):
    """Where the page background begins right of the screen, on a row inside it."""
    y = 12 * ROW_HEIGHT + ROW_HEIGHT // 2
    for x in range(image.width):
        if image.pixel(x, y) == PAGE_BACKGROUND:
            return x
    sys.exit("the screen fills the whole window")


GREY, BLACK = PALETTE[7], PALETTE[0]


def mono_cells(cells):
    """(row, column, colour) as a monochrome display shows them, for the cells that show
    one colour, and (row, column, colour) of the underline of every underlined blank."""
    solid, underlines = [], []
    for r, row in enumerate(cells):
        for c, (ch, attr) in enumerate(row):
            colours = attr & 0x77
            if colours == 0x00:
                fg, bg, underline = BLACK, BLACK, False
            elif colours == 0x70:
                fg, bg, underline = BLACK, GREY, False
            else:
                fg, bg, underline = PALETTE[15 if attr & 0x08 else 7], BLACK, (attr & 7) == 1
            if ch in BLANKS:
                solid.append((r, c, bg))
            elif ch == FULL_BLOCK:
                solid.append((r, c, fg))
            if underline and ch in BLANKS:  # a glyph of the browser's font may reach it
                underlines.append((r, c, fg))
    return solid, underlines


def check_page(work, display):
    """Renders the page of one run; returns the failures and the cells checked."""
    options = ["--display", display] if display else []
    for name in ("final.html", "final.bin"):
        done = run_intro("--screenshot", os.path.join(work, name), *options)
        if done.returncode != 0:
            sys.exit(f"intro failed: {done.stderr.decode()}")
    profile = os.path.join(work, "profile")
    shot = os.path.join(work, "page.png")
    screenshot(os.path.join(work, "final.html"), shot, profile)
    image = png.read(shot)
    width = screen_width(image)
    cell = width / 80
    # Monospace cells are about 0.6 em wide; anything else is not the grid we drew.
    if not 8 <= cell <= 11:
        sys.exit(f"cells are {cell:.2f} px wide")
    if image.pixel(width // 2, 25 * ROW_HEIGHT + 2) != PAGE_BACKGROUND:
        sys.exit("the screen is not 25 rows of 16 px")
    cells = read_cells(os.path.join(work, "final.bin"))
    underlines = []
    if display:
        solid, underlines = mono_cells(cells)
    else:
        solid = list(solid_cells(cells))
    failures = []
    for r, c, colour in solid:
        x, y = int((c + 0.5) * cell), r * ROW_HEIGHT + ROW_HEIGHT // 2
        if image.pixel(x, y) != colour:
            failures.append(f"{display or 'vga'} row {r + 1} column {c + 1}: "
                            f"{image.pixel(x, y)} != {colour}")
    for r, c, colour in underlines:
        x, y = int((c + 0.5) * cell), r * ROW_HEIGHT + ROW_HEIGHT - 1
        if image.pixel(x, y) != colour:
            failures.append(f"{display} underline of row {r + 1} column {c + 1}: "
                            f"{image.pixel(x, y)} != {colour}")
    return failures, len(solid) + len(underlines), cell


def main():
    if not browser():
        print(f"skipped: {skips.record('chromium', 'no Chromium to render the page')}")
        return SKIP
    with harness.Disk(prefix="intro-html-") as work:
        for display in (None, "mda"):
            failures, checked, cell = check_page(work.dir, display)
            if failures or not checked:
                sys.exit("\n".join(failures[:20]) or "no cell to check")
            print(f"{display or 'vga'}: {checked} cells match, cells {cell:.3f} px wide")
        return 0


if __name__ == "__main__":
    sys.exit(main())
