#!/usr/bin/env python3
"""Start-up figures of the intro, from many short runs on the virtual clock (--instant):

- in a pseudo-terminal: the time from the spawn to the arrival of the first frame (target:
  median at most 5 ms);
- headless (--headless --instant --no-handover): the wall time of the whole run from
  spawn to exit (target: median at most 10 ms) and its peak resident memory (target: at
  most 8 MiB), as GNU time (/usr/bin/time) reports it;
- the same headless run with a large main module (64 MiB of code unless --module-mib
  says otherwise): its wall time and its peak resident memory, which must not grow with
  the module (target: at most 8 MiB).

    startup.py --intro build-release/intro --disk build-release/disk [--runs 50]
        [--module-mib 64] [--json FILE]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from large_module import make_large_disk
from pty_spawn import report_summary, now, read_all, spawn

FRAME_END = b"\x1b[?2026l"


def first_frame(intro, disk):
    """Seconds from the spawn to the first complete frame at the terminal."""
    pid, master, started = spawn([intro, "-C", disk, "--instant", "--no-handover"])
    out, reads, status, _, _ = read_all(pid, master)
    end = out.find(FRAME_END)
    if end < 0 or os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"the intro drew no frame (status {status})")
    return next(t for t, n in reads if n >= end + len(FRAME_END)) - started


HEADLESS = ["--headless", "--instant", "--no-handover"]


def headless(intro, disk):
    """Wall seconds of a headless run, spawn to exit."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    start = now()
    pid = os.posix_spawn(intro, [intro, "-C", disk, *HEADLESS], os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    _, status, _ = os.wait4(pid, 0)
    wall = now() - start
    os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"headless run ended with status {status}")
    return wall


def peak_rss_kib(intro, disk):
    """Peak resident memory of a headless run, as GNU time reports it. The process must
    not be spawned from this interpreter: the high-water mark of the address space an
    exec replaces stays in the figure."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M", intro, "-C", disk, *HEADLESS],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=True)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--intro", required=True)
    p.add_argument("--disk", required=True)
    p.add_argument("--runs", type=int, default=50)
    p.add_argument("--module-mib", type=int, default=64)
    p.add_argument("--json")
    a = p.parse_args()
    intro, disk = os.path.abspath(a.intro), os.path.abspath(a.disk)
    first = [first_frame(intro, disk) for _ in range(a.runs)]
    walls = [headless(intro, disk) for _ in range(a.runs)]
    rss = max(peak_rss_kib(intro, disk) for _ in range(5))
    large = make_large_disk(disk, a.module_mib)
    try:
        large_walls = [headless(intro, large) for _ in range(max(5, a.runs // 5))]
        large_rss = max(peak_rss_kib(intro, large) for _ in range(5))
    finally:
        shutil.rmtree(large)
    summary = {
        "runs": a.runs,
        "spawn_to_first_frame_ms_median": statistics.median(first) * 1000,
        "spawn_to_first_frame_ms_p90": sorted(first)[int(0.9 * len(first))] * 1000,
        "headless_run_ms_median": statistics.median(walls) * 1000,
        "headless_run_ms_p90": sorted(walls)[int(0.9 * len(walls))] * 1000,
        "peak_rss_kib": rss,
        "large_module_mib": a.module_mib,
        "large_module_headless_run_ms_median": statistics.median(large_walls) * 1000,
        "large_module_peak_rss_kib": large_rss,
    }
    problems = []
    if summary["spawn_to_first_frame_ms_median"] > 5:
        problems.append("first frame later than 5 ms after the spawn (median)")
    if summary["headless_run_ms_median"] > 10:
        problems.append("headless run longer than 10 ms (median)")
    if rss > 8 * 1024:
        problems.append("peak resident memory above 8 MiB")
    if large_rss > 8 * 1024:
        problems.append(f"peak resident memory above 8 MiB with a {a.module_mib} MiB module")
    summary["problems"] = problems
    report_summary(summary, problems, 32, a.json)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
