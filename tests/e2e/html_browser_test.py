"""The .html screenshot in a real browser: headless Chromium renders the page, and the
centre of every single-colour cell must have that cell's colour from the .bin
screenshot of the same run. Exits 77 (skipped) where no Chromium is installed."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import png  # noqa: E402
from harness import read_cells, run_intro, solid_cells  # noqa: E402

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


def main():
    if not browser():
        print("SKIP: no Chromium to render the page (Debian: apt-get install chromium)")
        return SKIP
    work = tempfile.mkdtemp(prefix="intro-html-")
    try:
        for name in ("final.html", "final.bin"):
            done = run_intro("--screenshot", os.path.join(work, name))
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
        failures = []
        cells = read_cells(os.path.join(work, "final.bin"))
        checked = 0
        for r, c, colour in solid_cells(cells):
            x, y = int((c + 0.5) * cell), r * ROW_HEIGHT + ROW_HEIGHT // 2
            checked += 1
            if image.pixel(x, y) != colour:
                failures.append(f"row {r + 1} column {c + 1}: {image.pixel(x, y)} != {colour}")
        if failures or not checked:
            sys.exit("\n".join(failures[:20]) or "no cell to check")
        print(f"{checked} cells match, cells {cell:.3f} px wide")
        return 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
