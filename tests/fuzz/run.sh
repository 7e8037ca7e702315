#!/usr/bin/env bash
# Fuzzes every target for a while: tests/fuzz/run.sh [SECONDS_EACH] [TARGET...]
# (default 20 s each, all targets). Needs the fuzz build: cmake --preset fuzz &&
# cmake --build --preset fuzz.
#
# New inputs go to build-fuzz/fuzz-work/<target>/, never into the checked-in seeds;
# a finding is written to build-fuzz/fuzz-artifacts/ and makes the script fail. Extra
# libFuzzer flags can be passed in FUZZ_FLAGS, e.g. FUZZ_FLAGS="-jobs=8 -workers=8".
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-20}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_article fuzz_number_value fuzz_window fuzz_text_screen fuzz_module_header
                                fuzz_hand_over_image fuzz_fat_volume fuzz_archive fuzz_sector_image
                                fuzz_lzhuf fuzz_zip_directory fuzz_zip_methods)

# Longest inputs worth trying: an article of 21 over-long lines, a few screens of text,
# a module with some code, data and text, an image with its 4016-byte screen.
declare -A max_len=([fuzz_article]=8192 [fuzz_text_screen]=4096 [fuzz_module_header]=8192
                   [fuzz_hand_over_image]=16384 [fuzz_fat_volume]=65536 [fuzz_archive]=65536
                   [fuzz_sector_image]=65536 [fuzz_lzhuf]=16384
                   [fuzz_zip_directory]=65536 [fuzz_zip_methods]=32768)

artifacts="build-fuzz/fuzz-artifacts/"
mkdir -p "$artifacts"
status=0
for target in "${targets[@]}"; do
  work="build-fuzz/fuzz-work/$target"
  mkdir -p "$work"
  echo "== $target: ${seconds}s"
  # shellcheck disable=SC2086
  if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]:-1024}" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts$target-" \
      ${FUZZ_FLAGS:-} "$work" "tests/fuzz/corpus/$target" 2>"build-fuzz/fuzz-work/$target.log"; then
    echo "!! $target found a fault; see build-fuzz/fuzz-work/$target.log and $artifacts"
    tail -n 30 "build-fuzz/fuzz-work/$target.log"
    status=1
  fi
  grep -E "^stat::number_of_executed_units" "build-fuzz/fuzz-work/$target.log" || true
done
exit "$status"
