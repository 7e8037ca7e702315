#!/usr/bin/env python3
"""Real-clock runs of the intro in a pseudo-terminal, each read stamped with the
monotonic clock the intro's tick counter is derived from, so that every frame's arrival
can be laid on the tick grid (tick n begins at n * 65536/1193180 s of CLOCK_MONOTONIC).

Per run it reports when each frame arrived, whether it arrived in one read, the CPU time
the run used against its wall time, and the time from the spawn to the first frame. A
sleeper process runs alongside and notes how late the machine itself wakes at each tick
boundary, so that a late frame can be told from a busy machine. Checks:
every wait of N ticks lasts between N - 1 and N tick periods plus at most 2 ms, the
eight reveal frames are at most one tick apart, the CPU time is at most 1 % of the wall
time, and the first frame arrives within 5 ms of the spawn (median).

With --module-mib N the runs use a copy of the disk whose main module holds N MiB of
code: the notice window (the last frame) must still come on its tick, however long the
module takes to open, check and load (the CPU share is not checked then: copying the
module is work of its own, after the last frame).

    frame_timing.py --intro build-release/intro --disk build-release/disk \\
        [--runs 20] [--module-mib N] [--json FILE] [--svg FILE]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from large_module import make_large_disk
from pty_spawn import report_summary, TICK, read_all, spawn

WAITS = [18] + [1] * 8 + [18]  # ticks after frames 1 to 10; frame 11 is the last
REVEAL = range(1, 9)  # indices of the eight reveal frames
LATE = 0.002
FRAME_BEGIN, FRAME_END = b"\x1b[?2026h", b"\x1b[?2026l"


# A process that only sleeps to each tick boundary and notes how late it woke: the
# platform's own wake-up delay at the same moments, to tell a late intro from a late
# machine.
SLEEPER = """
import json, sys, time
T = 65536 / 1193180
clock = lambda: time.clock_gettime(time.CLOCK_MONOTONIC)
woken = {}
for _ in range(int(sys.argv[1])):
    t = clock()
    boundary = int(t / T) + 1
    time.sleep(boundary * T - t)
    woken[boundary] = clock() - boundary * T
print(json.dumps(woken))
"""


def one_run(intro, disk):
    ticks = sum(WAITS) + 6
    sleeper = subprocess.Popen([sys.executable, "-c", SLEEPER, str(ticks)], stdout=subprocess.PIPE)
    pid, master, started = spawn([intro, "-C", disk, "--no-handover"])
    out, reads, status, usage, ended = read_all(pid, master)
    baseline = {int(k): v for k, v in json.loads(sleeper.communicate()[0]).items()}
    frames = []
    at = 0
    while True:
        begin = out.find(FRAME_BEGIN, at)
        if begin < 0:
            break
        finish = out.find(FRAME_END, begin) + len(FRAME_END)
        first_read = next(i for i, (_, n) in enumerate(reads) if n > begin)
        last_read = next(i for i, (_, n) in enumerate(reads) if n >= finish)
        frames.append({"arrival": reads[last_read][0], "one_read": first_read == last_read,
                       "bytes": finish - begin})
        at = finish
    return {"started": started, "status": status, "frames": frames, "baseline": baseline,
            "cpu": usage.ru_utime + usage.ru_stime, "wall": ended - started}


def analyse(run, check_cpu=True):
    arrivals = [f["arrival"] for f in run["frames"]]
    problems = []
    if len(arrivals) != len(WAITS) + 1:
        problems.append(f"{len(arrivals)} frames instead of {len(WAITS) + 1}")
        return problems, []
    waits = []
    for k, n in enumerate(WAITS):
        lasted = arrivals[k + 1] - arrivals[k]
        ticks = int(arrivals[k + 1] / TICK) - int(arrivals[k] / TICK)
        late = arrivals[k + 1] - int(arrivals[k + 1] / TICK) * TICK
        platform = run["baseline"].get(int(arrivals[k + 1] / TICK), 0.0)
        waits.append({"ticks": n, "lasted": lasted, "tick_changes": ticks, "late": late,
                      "platform_late": platform})
        if not ((n - 1) * TICK - LATE <= lasted <= n * TICK + LATE):
            problems.append(f"wait {k + 1} of {n} ticks lasted {lasted * 1000:.2f} ms")
        if late > LATE:
            problems.append(f"frame {k + 2} came {late * 1000:.2f} ms after its tick")
    for k in REVEAL:
        if k + 1 < len(arrivals) and k + 1 in REVEAL and arrivals[k + 1] - arrivals[k] > TICK + LATE:
            problems.append(f"reveal frames {k + 1} and {k + 2} more than a tick apart")
    if check_cpu and run["cpu"] > 0.01 * run["wall"]:
        problems.append(f"CPU {run['cpu'] * 1000:.1f} ms of {run['wall'] * 1000:.0f} ms wall")
    return problems, waits


def notice_lateness(run):
    """Seconds from the tick the notice window is due on (the last wait's ticks after the
    tick of the frame before it) to its arrival: the wait check alone cannot see a frame
    that comes whole ticks late."""
    before, notice = run["frames"][-2]["arrival"], run["frames"][-1]["arrival"]
    return notice - (int(before / TICK) + WAITS[-1]) * TICK


def svg_plot(runs, path):
    """Top: every run's frames on the tick grid, each run aligned to the tick of its
    first frame. Bottom: how long after its tick boundary each frame after a wait came."""
    width, left, right = 900, 60, 20
    span = sum(WAITS) + 2  # ticks shown
    rows = len(runs)
    top_h = 24 + rows * 12
    bottom_top = top_h + 75
    bottom_h = 180
    height = bottom_top + bottom_h + 40
    x_of = lambda t: left + (width - left - right) * t / span
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<rect width="{width}" height="{height}" fill="white"/>',
             f'<text x="{left}" y="14">Frame arrivals on the tick grid (one row per run; '
             f'grid lines every tick, {TICK * 1000:.3f} ms)</text>']
    for t in range(span + 1):
        x = x_of(t)
        shade = "#bbb" if t % 5 else "#888"
        parts.append(f'<line x1="{x:.1f}" y1="20" x2="{x:.1f}" y2="{top_h}" stroke="{shade}" '
                     f'stroke-width="0.5"/>')
        if t % 5 == 0:
            parts.append(f'<text x="{x:.1f}" y="{top_h + 14}" text-anchor="middle">{t}</text>')
    parts.append(f'<text x="{(left + width) / 2}" y="{top_h + 30}" text-anchor="middle">'
                 f'ticks after the tick of the first frame</text>')
    for i, run in enumerate(runs):
        y = 24 + i * 12 + 6
        base = int(run["frames"][0]["arrival"] / TICK)
        for k, f in enumerate(run["frames"]):
            x = x_of(f["arrival"] / TICK - base)
            colour = "#c00" if k in REVEAL else "#004"
            parts.append(f'<line x1="{x:.2f}" y1="{y - 4}" x2="{x:.2f}" y2="{y + 4}" '
                         f'stroke="{colour}" stroke-width="1.5"/>')
    worst = max((f["arrival"] % TICK) * 1000 for r in runs for f in r["frames"][1:])
    limit_ms = float(max(3, min(20, int(worst) + 1)))
    y_of = lambda ms: bottom_top + bottom_h - bottom_h * min(ms, limit_ms) / limit_ms
    frames = len(WAITS)
    xb = lambda k: left + (width - left - right) * (k + 0.5) / frames
    parts.append(f'<text x="{left}" y="{bottom_top - 14}">Lateness of each frame after a wait: '
                 f'time since the tick boundary that ended the wait (target at most 2 ms)</text>')
    for ms in range(int(limit_ms) + 1):
        y = y_of(ms)
        parts.append(f'<line x1="{left}" y1="{y:.1f}" x2="{width - right}" y2="{y:.1f}" '
                     f'stroke="{"#c00" if ms == 2 else "#ccc"}" stroke-width="0.7"/>')
        parts.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{ms} ms</text>')
    for k in range(frames):
        parts.append(f'<text x="{xb(k):.1f}" y="{bottom_top + bottom_h + 14}" '
                     f'text-anchor="middle">{k + 2}</text>')
        for run in runs:
            a = run["frames"][k + 1]["arrival"]
            late = (a - int(a / TICK) * TICK) * 1000
            parts.append(f'<circle cx="{xb(k):.1f}" cy="{y_of(late):.1f}" r="2.5" '
                         f'fill="none" stroke="{"#c00" if k + 1 in REVEAL else "#004"}"/>')
    parts.append(f'<text x="{(left + width) / 2}" y="{bottom_top + bottom_h + 30}" '
                 f'text-anchor="middle">frame (red: the eight reveal frames)</text>')
    parts.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--intro", required=True)
    p.add_argument("--disk", required=True)
    p.add_argument("--runs", type=int, default=20)
    p.add_argument("--module-mib", type=int, default=0)
    p.add_argument("--json")
    p.add_argument("--svg")
    a = p.parse_args()
    disk = os.path.abspath(a.disk)
    if a.module_mib:
        disk = make_large_disk(disk, a.module_mib)
    runs, problems, all_waits = [], [], []
    try:
        for i in range(a.runs):
            run = one_run(os.path.abspath(a.intro), disk)
            # Copying a large module costs CPU time of its own, at the end of the run.
            found, waits = analyse(run, check_cpu=not a.module_mib)
            problems += [f"run {i + 1}: {x}" for x in found]
            all_waits += waits
            runs.append(run)
    finally:
        if a.module_mib:
            shutil.rmtree(disk)
    startup = [r["frames"][0]["arrival"] - r["started"] for r in runs if r["frames"]]
    cpu_share = [r["cpu"] / r["wall"] for r in runs]
    split = sum(1 for r in runs for f in r["frames"] if not f["one_read"])
    late = sorted(w["late"] for w in all_waits)
    baseline = sorted(v for r in runs for v in r["baseline"].values())
    over = [w for w in all_waits if w["late"] > LATE]
    exact = sum(1 for w in all_waits if w["tick_changes"] == w["ticks"])
    notice = sorted(notice_lateness(r) for r in runs if len(r["frames"]) == len(WAITS) + 1)
    summary = {
        "runs": len(runs),
        "module_mib": a.module_mib,
        "frames_per_run": statistics.median(len(r["frames"]) for r in runs),
        "spawn_to_first_frame_ms_median": statistics.median(startup) * 1000,
        "spawn_to_first_frame_ms_max": max(startup) * 1000,
        "lateness_ms_median": statistics.median(late) * 1000,
        "lateness_ms_p99": late[int(0.99 * len(late))] * 1000,
        "lateness_ms_max": max(late) * 1000,
        "notice_window_lateness_ms_median": statistics.median(notice) * 1000,
        "notice_window_lateness_ms_max": max(notice) * 1000,
        "frames_later_than_2ms": len(over),
        "of_them_while_the_sleeper_woke_late_too": sum(1 for w in over if w["platform_late"] > 0.001),
        "sleeper_lateness_ms_median": statistics.median(baseline) * 1000,
        "sleeper_lateness_ms_p99": baseline[int(0.99 * len(baseline))] * 1000,
        "sleeper_lateness_ms_max": max(baseline) * 1000,
        "waits_with_exact_tick_count": f"{exact} of {len(all_waits)}",
        "one_second_wait_ms_min": min(w["lasted"] for w in all_waits if w["ticks"] == 18) * 1000,
        "one_second_wait_ms_max": max(w["lasted"] for w in all_waits if w["ticks"] == 18) * 1000,
        "reveal_step_ms_max": max(w["lasted"] for w in all_waits if w["ticks"] == 1) * 1000,
        "cpu_share_percent_max": max(cpu_share) * 100,
        "cpu_ms_median": statistics.median(r["cpu"] for r in runs) * 1000,
        "wall_ms_median": statistics.median(r["wall"] for r in runs) * 1000,
        "frames_split_over_reads": split,
        "problems": problems,
    }
    if summary["spawn_to_first_frame_ms_median"] > 5:
        problems.append("first frame more than 5 ms after the spawn (median)")
    report_summary(summary, problems, 34, a.json)
    if a.svg:
        svg_plot(runs, a.svg)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
