#!/usr/bin/env python3
"""The intro played from a disk that is one file, against the same disk as a directory:

- the wall time of a headless --instant --no-handover run, spawn to exit, from the
  directory, from a 1.44M floppy image of it (target: median at most 1 ms slower), from
  a ZIP of its files by zip and from one imploded (target: at most 3 ms slower each) and
  from an imploded .imz of the 1.44M image (target: at most 10 ms slower), all
  interleaved run by run so that the machine's moods fall on all of them alike;
- the peak resident memory of those runs and of runs whose main module is 64 MiB, on a
  FAT16 image and in a tar.gz (target: at most 8 MiB each), since the module streams from
  the disk into the kernel's memory files and the disk is never loaded whole (a ZIP's
  member is decoded whole, so a ZIP holds none larger than a floppy).

The disks are made by mkfs.fat, mcopy, zip and tar; the imploded ones by the tests' own
compressor (write_pkzip1_fixtures), since no tool writes Implode.

    disk_startup.py --intro build-release/intro --disk build-release/disk
        [--pkzip1-writer build-release/tests/write_pkzip1_fixtures] [--runs 50] [--json FILE]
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


def imploded(writer, path, *files):
    tool(writer, "--zip", path, "imploded-8k-3", *files)
    return path


def tar_of(directory, path):
    tool("tar", "-czf", path, "-C", directory, "R2.ASC", "MAIN.TBC")
    return path


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--intro", required=True)
    p.add_argument("--disk", required=True)
    p.add_argument("--pkzip1-writer", default="build-release/tests/write_pkzip1_fixtures")
    p.add_argument("--runs", type=int, default=50)
    p.add_argument("--json")
    a = p.parse_args()
    intro, disk = os.path.abspath(a.intro), os.path.abspath(a.disk)
    work = tempfile.mkdtemp(prefix="disk_startup_")
    large = make_large_disk(disk, 64)
    try:
        image = image_of(disk, os.path.join(work, "issue.img"), 1440)
        files = [os.path.join(disk, "R2.ASC"), os.path.join(disk, "MAIN.TBC")]
        kinds = {"directory": disk, "image": image,
                 "zip": zip_of(disk, os.path.join(work, "issue.zip")),
                 "imploded_zip": imploded(a.pkzip1_writer, os.path.join(work, "imp.zip"), *files),
                 "imploded_imz": imploded(a.pkzip1_writer, os.path.join(work, "imp.imz"), image)}
        walls = {k: [] for k in kinds}
        for _ in range(a.runs):
            for kind, path in kinds.items():
                walls[kind].append(headless(intro, path))
        rss = {k: max(peak_rss_kib(intro, path) for _ in range(5)) for k, path in kinds.items()}
        fat16 = image_of(large, os.path.join(work, "large.img"), 81920, "-F", "16")
        large_tar = tar_of(large, os.path.join(work, "large.tar.gz"))
        large_walls = {"fat16": [headless(intro, fat16) for _ in range(5)],
                       "tar_gz": [headless(intro, large_tar) for _ in range(5)]}
        large_rss = {"fat16": max(peak_rss_kib(intro, fat16) for _ in range(3)),
                     "tar_gz": max(peak_rss_kib(intro, large_tar) for _ in range(3))}
    finally:
        shutil.rmtree(work)
        shutil.rmtree(large)
    median = {k: statistics.median(v) * 1000 for k, v in walls.items()}
    summary = {
        "runs": a.runs,
        "headless_run_ms_median_directory": median["directory"],
        "headless_run_ms_median_image": median["image"],
        "headless_run_ms_median_zip": median["zip"],
        "headless_run_ms_median_imploded_zip": median["imploded_zip"],
        "headless_run_ms_median_imploded_imz": median["imploded_imz"],
        "image_slower_ms": median["image"] - median["directory"],
        "zip_slower_ms": median["zip"] - median["directory"],
        "imploded_zip_slower_ms": median["imploded_zip"] - median["directory"],
        "imploded_imz_slower_ms": median["imploded_imz"] - median["directory"],
        "large_module_headless_run_ms_median_fat16": statistics.median(large_walls["fat16"]) * 1000,
        "large_module_headless_run_ms_median_tar_gz":
            statistics.median(large_walls["tar_gz"]) * 1000,
        "large_module_peak_rss_kib_fat16": large_rss["fat16"],
        "large_module_peak_rss_kib_tar_gz": large_rss["tar_gz"],
    }
    for kind, kib in rss.items():
        summary[f"peak_rss_kib_{kind}"] = kib
    problems = []
    if summary["image_slower_ms"] > 1:
        problems.append("the 1.44M image more than 1 ms slower than the directory (median)")
    for kind, limit in (("zip", 3), ("imploded_zip", 3), ("imploded_imz", 10)):
        if summary[f"{kind}_slower_ms"] > limit:
            problems.append(f"the {kind} more than {limit} ms slower than the directory (median)")
    for name, kib in list(rss.items()) + [("64 MiB module, " + k, v) for k, v in large_rss.items()]:
        if kib > 8 * 1024:
            problems.append(f"peak resident memory above 8 MiB ({name})")
    summary["problems"] = problems
    report_summary(summary, problems, 48, a.json)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
