#!/usr/bin/env python3
"""The intro played from a disk that is one file, against the same disk as a directory:

- the wall time of a headless --instant --no-handover run, spawn to exit, from the
  directory, from a 1.44M floppy image of it (target: median at most 1 ms slower) and
  from a ZIP of its files (target: at most 3 ms slower), the three interleaved run by run
  so that the machine's moods fall on all of them alike;
- the peak resident memory of those runs and of runs whose main module is 64 MiB, on a
  FAT16 image and in a ZIP (target: at most 8 MiB each), since the module streams from
  the disk into the kernel's memory files and the disk is never loaded whole.

The disks are made by mkfs.fat, mcopy and zip.

    disk_startup.py --intro build-release/intro --disk build-release/disk [--runs 50]
        [--json FILE]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from large_module import make_large_disk
from pty_spawn import report_summary
from startup import headless, peak_rss_kib


def tool(*argv):
    subprocess.run(argv, check=True, capture_output=True, env=dict(os.environ, MTOOLS_NO_VFAT="1"))


def image_of(directory, path, kilobytes, *mkfs):
    tool("mkfs.fat", "-C", *mkfs, path, str(kilobytes))
    tool("mcopy", "-i", path, os.path.join(directory, "R2.ASC"),
         os.path.join(directory, "MAIN.TBC"), "::/")
    return path


def zip_of(directory, path):
    tool("zip", "-q", "-X", "-j", path, os.path.join(directory, "R2.ASC"),
         os.path.join(directory, "MAIN.TBC"))
    return path


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--intro", required=True)
    p.add_argument("--disk", required=True)
    p.add_argument("--runs", type=int, default=50)
    p.add_argument("--json")
    a = p.parse_args()
    intro, disk = os.path.abspath(a.intro), os.path.abspath(a.disk)
    work = tempfile.mkdtemp(prefix="disk_startup_")
    large = make_large_disk(disk, 64)
    try:
        kinds = {"directory": disk,
                 "image": image_of(disk, os.path.join(work, "issue.img"), 1440),
                 "zip": zip_of(disk, os.path.join(work, "issue.zip"))}
        walls = {k: [] for k in kinds}
        for _ in range(a.runs):
            for kind, path in kinds.items():
                walls[kind].append(headless(intro, path))
        rss = {k: max(peak_rss_kib(intro, path) for _ in range(5)) for k, path in kinds.items()}
        fat16 = image_of(large, os.path.join(work, "large.img"), 81920, "-F", "16")
        large_zip = zip_of(large, os.path.join(work, "large.zip"))
        large_walls = {"fat16": [headless(intro, fat16) for _ in range(5)],
                       "zip": [headless(intro, large_zip) for _ in range(5)]}
        large_rss = {"fat16": max(peak_rss_kib(intro, fat16) for _ in range(3)),
                     "zip": max(peak_rss_kib(intro, large_zip) for _ in range(3))}
    finally:
        shutil.rmtree(work)
        shutil.rmtree(large)
    median = {k: statistics.median(v) * 1000 for k, v in walls.items()}
    summary = {
        "runs": a.runs,
        "headless_run_ms_median_directory": median["directory"],
        "headless_run_ms_median_image": median["image"],
        "headless_run_ms_median_zip": median["zip"],
        "image_slower_ms": median["image"] - median["directory"],
        "zip_slower_ms": median["zip"] - median["directory"],
        "peak_rss_kib_directory": rss["directory"],
        "peak_rss_kib_image": rss["image"],
        "peak_rss_kib_zip": rss["zip"],
        "large_module_headless_run_ms_median_fat16": statistics.median(large_walls["fat16"]) * 1000,
        "large_module_headless_run_ms_median_zip": statistics.median(large_walls["zip"]) * 1000,
        "large_module_peak_rss_kib_fat16": large_rss["fat16"],
        "large_module_peak_rss_kib_zip": large_rss["zip"],
    }
    problems = []
    if summary["image_slower_ms"] > 1:
        problems.append("the 1.44M image more than 1 ms slower than the directory (median)")
    if summary["zip_slower_ms"] > 3:
        problems.append("the ZIP more than 3 ms slower than the directory (median)")
    for name, kib in list(rss.items()) + [("64 MiB module, " + k, v) for k, v in large_rss.items()]:
        if kib > 8 * 1024:
            problems.append(f"peak resident memory above 8 MiB ({name})")
    summary["problems"] = problems
    report_summary(summary, problems, 48, a.json)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
