#!/usr/bin/env python3
"""This build's intro side by side with another build of it (the last before disks, for
one): a headless instant run of the sample directory (`--headless --instant
--no-handover -C DISK`), the two run in pairs, one after the other, so that the
machine's moods fall on both alike.

- wall time, spawn to exit: the median of each and the median of the pairs' ratios
  (target: at most 1.1x the other build's);
- peak resident memory, as GNU time reports it (target: at most 4.5 MiB);
- the shared libraries each loads, by the dynamic linker's own account (LD_DEBUG=files).

Build the other one apart, e.g.
    git worktree add /tmp/before d24f6ae && cmake --preset release -S /tmp/before &&
    cmake --build /tmp/before/build-release --target intro

    against_build.py --intro build-release/intro --other /tmp/before/build-release/intro
        --disk build-release/disk [--pairs 20] [--json FILE]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pty_spawn import report_summary
from startup import HEADLESS, headless, peak_rss_kib

MOST_RATIO = 1.1
MOST_PEAK_KIB = 4.5 * 1024


def loaded_libraries(intro, disk):
    """The libraries the run loads, by the names they were asked for."""
    with tempfile.TemporaryDirectory() as log:
        env = dict(os.environ, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(log, "ld"))
        subprocess.run([intro, "-C", disk, *HEADLESS], env=env, stdout=subprocess.DEVNULL,
                       check=True)
        names = set()
        for name in os.listdir(log):
            with open(os.path.join(log, name), errors="replace") as f:
                names |= set(re.findall(r"file=(\S+) \[\d+\];  (?:needed|dynamically)",
                                        f.read()))
    return " ".join(sorted(names))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--intro", required=True)
    p.add_argument("--other", required=True)
    p.add_argument("--disk", required=True)
    p.add_argument("--pairs", type=int, default=20)
    p.add_argument("--json")
    a = p.parse_args()
    intro, other, disk = (os.path.abspath(x) for x in (a.intro, a.other, a.disk))
    for _ in range(3):  # the page cache warm for both
        headless(intro, disk)
        headless(other, disk)
    ours, theirs = [], []
    for _ in range(a.pairs):
        ours.append(headless(intro, disk))
        theirs.append(headless(other, disk))
    summary = {
        "pairs": a.pairs,
        "headless_run_ms_median": statistics.median(ours) * 1000,
        "other_headless_run_ms_median": statistics.median(theirs) * 1000,
        "ratio_of_medians": statistics.median(ours) / statistics.median(theirs),
        "median_of_pair_ratios": statistics.median(x / y for x, y in zip(ours, theirs)),
        "peak_rss_kib": max(peak_rss_kib(intro, disk) for _ in range(5)),
        "other_peak_rss_kib": max(peak_rss_kib(other, disk) for _ in range(5)),
        "libraries": loaded_libraries(intro, disk),
        "other_libraries": loaded_libraries(other, disk),
    }
    problems = []
    if summary["median_of_pair_ratios"] > MOST_RATIO:
        problems.append(f"more than {MOST_RATIO}x the other build's time (median of pairs)")
    if summary["peak_rss_kib"] > MOST_PEAK_KIB:
        problems.append("peak resident memory above 4.5 MiB")
    summary["problems"] = problems
    report_summary(summary, problems, 30, a.json)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
