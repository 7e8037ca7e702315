#!/usr/bin/env python3
"""The gallery's figures: a collection of N disks of the sample's size (a third folders,
a third 1.44M images made by mkfs.fat and mtools, a third ZIPs made by zip, each with an
article of its own, so that no two are the same disk) made by intro-gallery -j J, beside
the same work done by `xargs -P J` running intro once per disk per output; then a rerun
with nothing changed, the peak memory of a worker, and the merge of manifests made apart.

    bench/gallery_bench.py BUILD_DIR [N ...] [--jobs J]

Prints one line per figure, for docs/performance.md."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

OUTPUTS = [["--screenshot", "{out}.png"], ["--screenshot", "{out}.txt"],
           ["--sauce", "--screenshot", "{out}.ans"], ["--sauce", "--screenshot", "{out}.xb"],
           ["--record", "{out}.gif"], ["--record", "{out}.cast"]]


def make_collection(root, count, disk):
    with open(os.path.join(disk, "R2.ASC"), "rb") as f:
        article = f.read()
    shelf = os.path.join(root, "shelf")
    os.makedirs(shelf)
    files = os.path.join(root, "files")
    os.makedirs(files)
    shutil.copy(os.path.join(disk, "MAIN.TBC"), files)
    blank = os.path.join(root, "blank.img")
    subprocess.run(["mkfs.fat", "-C", blank, "1440"], check=True, capture_output=True)
    sources = []
    for n in range(count):
        with open(os.path.join(files, "R2.ASC"), "wb") as f:
            f.write(article.replace(b"lezers,", b"lezers %d," % n, 1))
        kind = n % 3
        if kind == 0:
            path = os.path.join(shelf, f"d{n:05d}")
            shutil.copytree(files, path)
        elif kind == 1:
            path = os.path.join(shelf, f"d{n:05d}.img")
            shutil.copy(blank, path)
            subprocess.run(["mcopy", "-i", path, os.path.join(files, "R2.ASC"),
                            os.path.join(files, "MAIN.TBC"), "::/"], check=True,
                           capture_output=True, env=dict(os.environ, MTOOLS_NO_VFAT="1"))
        else:
            path = os.path.join(shelf, f"d{n:05d}.zip")
            subprocess.run(["zip", "-q", "-X", path, "R2.ASC", "MAIN.TBC"], cwd=files, check=True)
        sources.append(path)
    return shelf, sources


def timed(argv, **kwargs):
    start = time.monotonic()
    done = subprocess.run(argv, capture_output=True, **kwargs)
    return time.monotonic() - start, done


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("counts", nargs="*", type=int, default=[100, 1000])
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--no-xargs", action="store_true")
    args = parser.parse_args()
    gallery = os.path.join(args.build, "intro-gallery")
    intro = os.path.join(args.build, "intro")
    disk = os.path.join(args.build, "disk")
    for count in args.counts:
        root = tempfile.mkdtemp(prefix="intro-gallery-bench-")
        try:
            shelf, sources = make_collection(root, count, disk)
            out = os.path.join(root, "out")
            # The peak of the gallery's processes, its workers among them, as GNU time tells
            # it (a process keeps the peak of the one it was forked from across exec, so
            # the measuring process must be a small one).
            peak = os.path.join(root, "peak")
            first, done = timed(["/usr/bin/time", "-o", peak, "-f", "%M", gallery,
                                 "-j", str(args.jobs), "-o", out, shelf])
            assert done.returncode == 0, done.stderr
            with open(peak) as f:
                peak_kib = int(f.read())
            # A rerun with nothing changed forks no worker: its peak is the gallery's own.
            again, done = timed(["/usr/bin/time", "-o", peak, "-f", "%M", gallery,
                                 "-j", str(args.jobs), "-o", out, shelf])
            assert done.returncode == 0, done.stderr
            with open(peak) as f:
                own_kib = int(f.read())
            print(f"{count} disks, -j {args.jobs}: gallery {first:.2f} s "
                  f"({first / count * 1000:.2f} ms a disk), rerun with nothing changed "
                  f"{again:.2f} s ({again / first:.1%} of the first), "
                  f"peak memory of a process (the gallery or a worker) {peak_kib / 1024:.1f} MiB, "
                  f"of the gallery alone (the rerun) {own_kib / 1024:.1f} MiB")
            if not args.no_xargs:
                xdir = os.path.join(root, "xargs")
                os.makedirs(xdir)
                lines = []
                for n, source in enumerate(sources):
                    for output in OUTPUTS:
                        made = [a.format(out=os.path.join(xdir, f"{n}")) for a in output]
                        lines.append(" ".join([intro, "--instant", "--headless", "--no-handover",
                                               *made, "-C", source]))
                    lines.append(f"{intro} --list -C {source}")
                commands = "\n".join(lines) + "\n"
                start = time.monotonic()
                subprocess.run(["xargs", "-P", str(args.jobs), "-L", "1", "sh", "-c",
                                'exec "$0" "$@" > /dev/null'], input=commands.encode(),
                               check=True, capture_output=True)
                spent = time.monotonic() - start
                print(f"{count} disks, xargs -P {args.jobs} running intro per disk per output "
                      f"({len(lines)} runs): {spent:.2f} s; the gallery takes "
                      f"{first / spent:.0%} of it, and writes the pages too")
            # Ten manifests made apart, merged by source.
            if count >= 1000:
                manifest = json.load(open(os.path.join(out, "manifest.json")))
                parts = []
                for part in range(10):
                    path = os.path.join(root, f"part{part}.json")
                    with open(path, "w") as f:
                        json.dump([dict(r, source=f"m{part}/{r['source']}") for r in manifest], f)
                    parts.append(path)
                start = time.monotonic()
                merged = []
                for path in parts:
                    with open(path) as f:
                        merged += json.load(f)
                merged.sort(key=lambda r: r["source"])
                with open(os.path.join(root, "merged.json"), "w") as f:
                    json.dump(merged, f)
                print(f"merge of ten {count}-disk manifests ({len(merged)} records): "
                      f"{time.monotonic() - start:.2f} s")
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
