"""A PNG reader for the tests, standard library only: 8-bit greyscale, RGB, RGBA and
indexed images (bit depth 8, or 1 to 4 for indexed), without interlacing. Pixels come
back as (r, g, b) tuples."""

import struct
import zlib


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, height, stride, bpp):
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 0xFF
            elif kind != 0:
                raise ValueError(f"bad filter {kind}")
        rows.append(line)
        prev = line
    return rows


class Image:
    def __init__(self, data: bytes):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG file")
        pos, idat, self.palette = 8, b"", []
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
                raise ValueError(f"bad CRC in {kind!r}")
            if kind == b"IHDR":
                (self.width, self.height, self.depth, self.color, _, _,
                 interlace) = struct.unpack(">IIBBBBB", body)
                if interlace:
                    raise ValueError("interlaced PNG")
            elif kind == b"PLTE":
                self.palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
            elif kind == b"IDAT":
                idat += body
            elif kind == b"IEND":
                break
            pos += 12 + length
        channels = {0: 1, 2: 3, 3: 1, 6: 4}[self.color]
        bits = channels * self.depth
        stride = (self.width * bits + 7) // 8
        self.rows = _unfilter(zlib.decompress(idat), self.height, stride, max(1, bits // 8))
        self._channels = channels

    def pixel(self, x, y):
        row = self.rows[y]
        if self.color == 3:
            per = 8 // self.depth
            byte = row[x // per]
            shift = 8 - self.depth * (x % per + 1)
            return self.palette[(byte >> shift) & ((1 << self.depth) - 1)]
        i = x * self._channels
        if self.color == 0:
            return (row[i],) * 3
        return tuple(row[i:i + 3])


def read(path):
    with open(path, "rb") as f:
        return Image(f.read())
