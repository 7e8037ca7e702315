#!/usr/bin/env bash
# Writes the seed corpora of the disk targets from images and archives made by the real
# tools (mkfs.fat and mtools; zip, 7z, tar and jlha; dsktrans), never by our own writer:
# rewrites tests/fuzz/corpus/fuzz_fat_volume/seed-*, fuzz_archive/seed-*,
# fuzz_sector_image/seed-* and fuzz_lzhuf/seed-*. The advanced TeleDisk seeds are the
# normal ones packed by the tests' encoder (build/tests/teledisk_pack, or $TELEDISK_PACK),
# which both dsktrans and floptool read back (tests/disk/sector_image_test.cpp).
# A FAT seed is the image's size (4 bytes, little-endian) and its bytes up to the last
# one that is not zero, the input format of fuzz_fat_volume.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sample="$here/../../examples/disk/R2.ASC"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MTOOLS_NO_VFAT=1

fat="$here/corpus/fuzz_fat_volume"
archive="$here/corpus/fuzz_archive"
sector="$here/corpus/fuzz_sector_image"
lzhuf="$here/corpus/fuzz_lzhuf"
pack="${TELEDISK_PACK:-$here/../../build/tests/teledisk_pack}"
mkdir -p "$fat" "$archive" "$sector" "$lzhuf"
rm -f "$fat"/seed-* "$archive"/seed-* "$sector"/seed-* "$lzhuf"/seed-*

printf 'rz\001\000' >"$work/MAIN.TBC"
head -c 3000 /dev/zero | tr '\0' 'm' >>"$work/MAIN.TBC"
cp "$sample" "$work/R2.ASC"

fat_seed() {  # NAME IMAGE: the size, then the image without its trailing zeros
  python3 - "$2" "$fat/seed-$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(struct.pack("<I", len(data)) + data.rstrip(b"\0"))
PY
}

image() {  # NAME KILOBYTES MKFS-OPTIONS...: an image holding the sample disk
  local name=$1 kb=$2
  shift 2
  rm -f "$work/$name.img"
  mkfs.fat -C "$@" "$work/$name.img" "$kb" >/dev/null
}

image root 160 -a -s 1 -r 64 -M 0xFE -g 1/8
mcopy -i "$work/root.img" "$work/R2.ASC" "$work/MAIN.TBC" ::/
fat_seed floppy-160k-root "$work/root.img"

image sub 1440 -n KORMB7
mmd -i "$work/sub.img" ::/KORMB7 ::/KORMB7/OUD
mcopy -i "$work/sub.img" "$work/R2.ASC" "$work/MAIN.TBC" ::/KORMB7/
mcopy -i "$work/sub.img" "$work/R2.ASC" ::/KORMB7/OUD/
fat_seed floppy-1440k-subdirectories "$work/sub.img"

image dmf 1680 -a -s 4 -r 16 -M 0xF0 -g 2/21
mcopy -i "$work/dmf.img" "$work/R2.ASC" "$work/MAIN.TBC" ::/
fat_seed floppy-dmf "$work/dmf.img"

image f16 2100 -F 16 -s 1
mmd -i "$work/f16.img" ::/A
mcopy -i "$work/f16.img" "$work/R2.ASC" ::/A/
mcopy -i "$work/f16.img" "$work/MAIN.TBC" ::/
fat_seed fat16 "$work/f16.img"

# The earliest disks: no parameter block at all.
image nobpb-src 360
mcopy -i "$work/nobpb-src.img" "$work/R2.ASC" ::/
dd if=/dev/zero of="$work/nobpb-src.img" bs=1 seek=11 count=51 conv=notrunc status=none
fat_seed floppy-360k-no-bpb "$work/nobpb-src.img"

# Archives of the same disk, by zip, 7z and tar; and an image in a ZIP (an .imz).
(cd "$work" && zip -q -X "$archive/seed-zip-deflate" R2.ASC MAIN.TBC)
(cd "$work" && zip -q -X -0 "$archive/seed-zip-stored" R2.ASC MAIN.TBC)
(cd "$work" && mkdir -p KORMB7 && cp R2.ASC MAIN.TBC KORMB7/ && zip -q -X -r "$archive/seed-zip-subdirectory" KORMB7)
(cd "$work" && 7z a -bd -y -mx=1 "$work/disk.7z" R2.ASC MAIN.TBC >/dev/null && cp disk.7z "$archive/seed-7z")
(cd "$work" && tar --format=ustar -cf "$archive/seed-tar" R2.ASC MAIN.TBC)
if command -v jlha >/dev/null; then
  (cd "$work" && jlha a "$work/disk.lzh" R2.ASC MAIN.TBC >/dev/null && cp disk.lzh "$archive/seed-lha")
fi
(cd "$work" && cp root.img ISSUE.IMG && zip -q -X -9 "$archive/seed-imz" ISSUE.IMG)
# ImageDisk and TeleDisk images of the same disks, by dsktrans; one ImageDisk image given
# the optional cylinder and head maps and a sector of each damaged kind on its second
# track, the flags set and the maps put after the numbers, as ImageDisk writes them.
printf 'Issue 7, side A\nDumped 1994\n' >"$work/comment.txt"
dsktrans -itype raw -otype imd "$work/root.img" "$sector/seed-imd-160k" >/dev/null 2>&1
dsktrans -itype raw -otype imd -comment @"$work/comment.txt" "$work/sub.img" "$sector/seed-imd-1440k" >/dev/null 2>&1
dsktrans -itype raw -otype tele "$work/root.img" "$sector/seed-td0-160k" >/dev/null 2>&1
dsktrans -itype raw -otype tele -comment @"$work/comment.txt" "$work/sub.img" "$work/sub.td0" >/dev/null 2>&1
cp "$work/sub.td0" "$sector/seed-td0-1440k"
python3 - "$sector/seed-imd-160k" "$sector/seed-imd-160k-maps-and-damage" <<'PY'
import sys
f = bytearray(open(sys.argv[1], "rb").read())


def skip_track(at):
    count, size = f[at + 3], 128 << f[at + 4]
    at += 5 + count
    for _ in range(count):
        t = f[at]
        at += 1 + (0 if t == 0 else (1 if t % 2 == 0 else size))
    return at


at = skip_track(f.index(0x1A) + 1)  # the second track: MAIN.TBC's
count, size = f[at + 3], 128 << f[at + 4]
numbers = at + 5
f[at + 2] |= 0xC0
f[numbers + count:numbers + count] = bytes([f[at + 1]] * count + [f[at + 2] & 1] * count)
at = numbers + 3 * count
for n, kind in enumerate([0, 5, 6, 3]):  # unavailable, data error, compressed error, deleted
    t = f[at]
    length = 0 if t == 0 else (1 if t % 2 == 0 else size)
    body = f[at + 1:at + 1 + length]
    if kind == 0:
        body = b""
    elif kind % 2 == 0 and t % 2 == 1:
        body = body[:1]
    elif kind % 2 == 1 and t % 2 == 0:
        body = body * size
    f[at:at + 1 + length] = bytes([kind]) + body
    at += 1 + len(body)
open(sys.argv[2], "wb").write(f)
PY
if [ -x "$pack" ]; then
  "$pack" "$sector/seed-td0-160k" "$sector/seed-td0-advanced-160k"
  "$pack" "$work/sub.td0" "$sector/seed-td0-advanced-1440k"
  for f in "$sector"/seed-td0-advanced-*; do
    tail -c +13 "$f" >"$lzhuf/seed-${f##*/seed-td0-advanced-}"
  done
else
  echo "no $pack: build the tests first for the advanced TeleDisk seeds" >&2
fi
echo "seeds written to $fat, $archive, $sector and $lzhuf"
