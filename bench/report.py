#!/usr/bin/env python3
"""Writes the measured figures of bench/run-all.sh into docs/performance.md, between the
markers <!-- figures:begin --> and <!-- figures:end --> (appended when they are missing).

    report.py RESULTS_DIR docs/performance.md
"""

import datetime
import json
import os
import platform
import subprocess
import sys

BEGIN, END = "<!-- figures:begin -->", "<!-- figures:end -->"


def load(directory, name):
    with open(os.path.join(directory, name)) as f:
        return json.load(f)


def first_line(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()[0]
    except (OSError, subprocess.CalledProcessError, IndexError):
        return "unknown"


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        memory = int(f.readline().split()[1]) // 1024
    load_average = os.getloadavg()[0]
    return [
        f"- CPU: {model}, {os.cpu_count()} logical CPUs; {memory} MiB of memory",
        f"- Kernel: {platform.system()} {platform.release()}; load average {load_average:.1f} "
        f"when the figures were taken",
        f"- Compiler: {first_line(['c++', '--version'])}; release preset (-O3)",
        f"- ncurses: {first_line(['dpkg-query', '-W', '-f', '${Version}', 'libncursesw6'])} "
        f"(Debian libncursesw6)",
        f"- Taken: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}",
    ]


def ok(flag):
    return "met" if flag else "**not met**"


def targets(timing, large, startup, bytes_):
    sixteen, truecolor = bytes_[0], bytes_[1]
    rows = [
        ("Every wait lasts N - 1 to N ticks (+2 ms); reveal frames at most a tick apart",
         f"{timing['waits_with_exact_tick_count']} waits end on the expected tick; lateness "
         f"median {timing['lateness_ms_median']:.2f} ms, max {timing['lateness_ms_max']:.2f} ms; "
         f"{timing['frames_later_than_2ms']} frames over 2 ms ({timing['runs']} runs)", not any("wait" in p or "after its tick" in p or "reveal" in p
                                             for p in timing["problems"])),
        ("CPU time at most 1 % of wall time",
         f"max {timing['cpu_share_percent_max']:.2f} % (median {timing['cpu_ms_median']:.1f} ms "
         f"of {timing['wall_ms_median']:.0f} ms)", timing["cpu_share_percent_max"] <= 1),
        ("Fewer bytes than ncurses, 16 colours",
         f"{sixteen['own_bytes']} against {sixteen['ncurses_bytes']}",
         sixteen["own_bytes"] < sixteen["ncurses_bytes"]),
        ("Fewer bytes than ncurses, 24-bit colour",
         f"{truecolor['own_bytes']} against {truecolor['ncurses_bytes']}",
         truecolor["own_bytes"] < truecolor["ncurses_bytes"]),
        ("At most 1.1 times the floor",
         " / ".join(f"{b['own_bytes'] / b['floor_bytes']:.2f}" for b in bytes_)
         + " (16 colours / 24-bit / no bce)",
         all(b["own_bytes"] <= 1.1 * b["floor_bytes"] for b in bytes_)),
        ("One write per frame",
         f"{sixteen['own_writes']} writes for {sixteen['frames']} frames",
         all(b["one_write_per_frame"] for b in bytes_)),
        ("Spawn to first frame at most 5 ms (median)",
         f"{startup['spawn_to_first_frame_ms_median']:.2f} ms "
         f"(90th percentile {startup['spawn_to_first_frame_ms_p90']:.2f} ms)",
         startup["spawn_to_first_frame_ms_median"] <= 5),
        ("Headless instant run at most 10 ms (median)",
         f"{startup['headless_run_ms_median']:.2f} ms", startup["headless_run_ms_median"] <= 10),
        ("Peak resident memory at most 8 MiB",
         f"{startup['peak_rss_kib'] / 1024:.1f} MiB", startup["peak_rss_kib"] <= 8 * 1024),
        (f"The same with a {startup['large_module_mib']} MiB main module",
         f"{startup['large_module_peak_rss_kib'] / 1024:.1f} MiB (headless run "
         f"{startup['large_module_headless_run_ms_median']:.1f} ms, median)",
         startup["large_module_peak_rss_kib"] <= 8 * 1024),
        (f"Notice window on its tick (+2 ms) with a {large['module_mib']} MiB main module",
         f"median {large['notice_window_lateness_ms_median']:.2f} ms, max "
         f"{large['notice_window_lateness_ms_max']:.2f} ms after its tick ({large['runs']} runs; "
         f"sample disk: median {timing['notice_window_lateness_ms_median']:.2f} ms)",
         large["notice_window_lateness_ms_max"] <= 2),
    ]
    out = ["| Target | Measured | |", "|---|---|---|"]
    out += [f"| {t} | {m} | {ok(f)} |" for t, m, f in rows]
    return out


def byte_table(bytes_):
    out = ["| Terminal | Frames | Own bytes (writes) | Without frame brackets | ncurses bytes (writes) "
           "| Floor | Own / floor | Own / ncurses |", "|---|---|---|---|---|---|---|---|"]
    for b in bytes_:
        peer = (f"{b['ncurses_bytes']} ({b['ncurses_writes']})" if b["ncurses_bytes"] else "-")
        versus = f"{b['own_bytes'] / b['ncurses_bytes']:.2f}" if b["ncurses_bytes"] else "-"
        out.append(f"| {b['name']} | {b['frames']} | {b['own_bytes']} ({b['own_writes']}) | "
                   f"{b['own_content_bytes']} | {peer} | {b['floor_bytes']} | "
                   f"{b['own_bytes'] / b['floor_bytes']:.2f} | {versus} |")
    return out


def timing_table(timing):
    keys = [("spawn_to_first_frame_ms_median", "spawn to first frame, median (ms)"),
            ("one_second_wait_ms_min", "shortest 1 s wait (ms; 17 ticks = 933.7)"),
            ("one_second_wait_ms_max", "longest 1 s wait (ms; 18 ticks = 988.7)"),
            ("reveal_step_ms_max", "longest reveal step (ms; 1 tick = 54.9)"),
            ("lateness_ms_median", "frame after its tick boundary, median (ms)"),
            ("lateness_ms_p99", "frame after its tick boundary, 99th percentile (ms)"),
            ("lateness_ms_max", "frame after its tick boundary, max (ms)"),
            ("frames_later_than_2ms", "frames more than 2 ms after their tick boundary"),
            ("sleeper_lateness_ms_median", "the sleeper's wake-up after a tick boundary, median (ms)"),
            ("sleeper_lateness_ms_p99", "the sleeper's wake-up, 99th percentile (ms)"),
            ("sleeper_lateness_ms_max", "the sleeper's wake-up, max (ms)"),
            ("frames_split_over_reads", "frames that arrived in more than one read")]
    out = ["| Figure | Value |", "|---|---|"]
    for k, label in keys:
        v = timing[k]
        out.append(f"| {label} | {v:.3f} |" if isinstance(v, float) else f"| {label} | {v} |")
    return out


def micro_table(micro):
    out = ["| Benchmark | Time | CPU |", "|---|---|---|"]
    for b in micro["benchmarks"]:
        unit = b.get("time_unit", "ns")
        out.append(f"| `{b['name']}` | {b['real_time']:.1f} {unit} | {b['cpu_time']:.1f} {unit} |")
    return out


def main():
    directory, doc = sys.argv[1], sys.argv[2]
    timing = load(directory, "frame_timing.json")
    large = load(directory, "frame_timing_large_module.json")
    startup = load(directory, "startup.json")
    bytes_ = load(directory, "terminal_bytes.json")
    micro = load(directory, "screen_bench.json")
    block = [BEGIN, "", "### Machine", ""] + machine()
    block += ["", "### Targets", ""] + targets(timing, large, startup, bytes_)
    block += ["", "### Bytes to the terminal, whole intro", ""] + byte_table(bytes_)
    block += ["", "### Frame timing on the real clock", ""] + timing_table(timing)
    block += ["", "![Frame arrivals against the tick grid](frame-times.svg)"]
    block += ["", "### Micro-benchmarks", ""] + micro_table(micro)
    block += ["", END]
    text = open(doc).read() if os.path.exists(doc) else ""
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + "\n".join(block) + text[text.index(END) + len(END):]
    else:
        text = text + "\n" + "\n".join(block) + "\n"
    with open(doc, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
