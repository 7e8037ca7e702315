#!/usr/bin/env bash
# Builds the release preset with the benchmarks and runs every measurement: the
# micro-benchmarks, the terminal bytes against ncurses and the floor, the real-clock frame
# timing in a pseudo-terminal (20 runs, about a minute; again with a 32 MiB main module),
# the start-up figures (with a 64 MiB main module too), the same from a floppy image, a
# ZIP, an imploded ZIP and an imploded .imz (with a 64 MiB module on a FAT16 image and in a
# tar.gz), the GIF recording's size and write
# time, and the web edition's size and timing in headless Chromium (bench/web_site.mjs).
# The figures go into docs/performance.md (between its markers; the GIF's are copied into
# its own section by hand) and the frame-time plot into docs/frame-times.svg; the raw
# results stay in build-release/bench-results/.
#
#   bench/run-all.sh [--quick]     --quick: 3 timing runs and 10 start-up runs
#
# Exit status 1 when a target is not met.
set -euo pipefail
cd "$(dirname "$0")/.."

timing_runs=20
startup_runs=50
if [[ "${1:-}" == "--quick" ]]; then
  timing_runs=3
  startup_runs=10
fi

cmake --preset release -DINTRO_BUILD_BENCH=ON >/dev/null
cmake --build --preset release >/dev/null
out=build-release/bench-results
mkdir -p "$out"
status=0

echo "== the PKZIP 1 decoders beside unzip -p"
build-release/bench/zip_decode_bench --benchmark_out="$out/zip_decode_bench.json" \
  --benchmark_out_format=json
echo "== micro-benchmarks"
build-release/bench/screen_bench --benchmark_out="$out/screen_bench.json" \
  --benchmark_out_format=json
build-release/bench/sector_image_bench --benchmark_out="$out/sector_image_bench.json" \
  --benchmark_out_format=json || status=1
echo "== bytes to the terminal"
build-release/bench/terminal_bytes --json "$out/terminal_bytes.json" || status=1
echo "== frame timing on the real clock ($timing_runs runs)"
python3 bench/frame_timing.py --intro build-release/intro --disk build-release/disk \
  --runs "$timing_runs" --json "$out/frame_timing.json" --svg docs/frame-times.svg || status=1
echo "== frame timing with a 32 MiB main module ($timing_runs runs)"
python3 bench/frame_timing.py --intro build-release/intro --disk build-release/disk \
  --runs "$timing_runs" --module-mib 32 --json "$out/frame_timing_large_module.json" || status=1
echo "== start-up ($startup_runs runs)"
python3 bench/startup.py --intro build-release/intro --disk build-release/disk \
  --runs "$startup_runs" --json "$out/startup.json" || status=1

echo "== from a floppy image, ZIPs and an .imz against the directory ($startup_runs runs)"
python3 bench/disk_startup.py --intro build-release/intro --disk build-release/disk \
  --pkzip1-writer build-release/tests/write_pkzip1_fixtures \
  --runs "$startup_runs" --json "$out/disk_startup.json" || status=1

echo "== the GIF recording"
build-release/bench/gif_write --dir "$out" --json "$out/gif_write.json" || status=1

python3 bench/report.py "$out" docs/performance.md
echo "== figures written to docs/performance.md"

# The web edition, where its tool chain and the browser tests' packages are installed.
if command -v emcc >/dev/null && [ -d tests/web/node_modules/puppeteer-core ]; then
  echo "== web edition"
  cmake --preset web >/dev/null && cmake --build --preset web >/dev/null
  node bench/web_site.mjs --runs "$timing_runs" || status=1
fi
exit "$status"
