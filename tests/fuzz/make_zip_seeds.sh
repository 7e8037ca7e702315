#!/usr/bin/env bash
# Writes the seed corpora of the disk room's ZIP targets: rewrites
# tests/fuzz/corpus/fuzz_zip_directory/seed-* from archives made by zip (stored, deflated,
# data descriptors, ZIP64, streamed; Deflate64 by 7z) and by the tests' PKZIP 1 compressors
# (write_pkzip1_fixtures --small, from the default build), and
# tests/fuzz/corpus/fuzz_zip_methods/seed-* from those members and zip's and 7z's
# deflated and Deflate64 ones, in that target's input form (method byte, size in 3
# bytes, stream).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
writer="$here/../../build/tests/write_pkzip1_fixtures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

dir="$here/corpus/fuzz_zip_directory"
methods="$here/corpus/fuzz_zip_methods"
mkdir -p "$dir" "$methods"
rm -f "$dir"/seed-* "$methods"/seed-*

cp "$here/../../examples/disk/R2.ASC" "$work/R2.ASC"
head -c 3000 /dev/zero | tr '\0' 'm' >"$work/MAIN.TBC"
(cd "$work" && zip -q -0 -X stored.zip R2.ASC MAIN.TBC && zip -q -X deflated.zip R2.ASC MAIN.TBC &&
   zip -q -fd -X descriptors.zip R2.ASC && zip -q -fz -X zip64.zip R2.ASC &&
   zip -q - - <R2.ASC >streamed.zip && 7z a -tzip -mm=Deflate64 deflate64.zip R2.ASC MAIN.TBC >/dev/null)
for z in stored deflated descriptors zip64 streamed deflate64; do cp "$work/$z.zip" "$dir/seed-$z"; done

"$writer" "$work/pkzip1" --small
for z in "$work"/pkzip1/*.zip; do cp "$z" "$dir/seed-$(basename "$z" .zip)"; done
cp "$work/deflated.zip" "$work/deflate64.zip" "$work/pkzip1/"

python3 - "$work/pkzip1" "$methods" <<'PY'
import os, struct, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(src)):
    raw = open(os.path.join(src, name), "rb").read()
    for info in zipfile.ZipFile(os.path.join(src, name)).infolist():
        at = info.header_offset
        n, e = struct.unpack("<HH", raw[at + 26:at + 30])
        stream = raw[at + 30 + n + e:at + 30 + n + e + info.compress_size]
        m = info.compress_type
        if m in (8, 9):
            choice = 32 | (8 if m == 9 else 0)
        elif m == 6:
            choice = 5 | (8 if info.flag_bits & 2 else 0) | (16 if info.flag_bits & 4 else 0)
        else:
            choice = 0 if m == 1 else m - 1
        seed = bytes([choice]) + struct.pack("<I", info.file_size)[:3] + stream
        open(os.path.join(out, "seed-%s-%s" % (name[:-4], info.filename)), "wb").write(seed)
PY
