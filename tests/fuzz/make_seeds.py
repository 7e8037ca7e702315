#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small inputs that reach each rule once,
in the input format each target's header describes. Run from anywhere; it rewrites
tests/fuzz/corpus/<target>/seed-*."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "examples", "disk", "R2.ASC")


def article():
    served = lambda body, max_read=0, fault=0: bytes([max_read, fault]) + body
    with open(SAMPLE, "rb") as f:
        sample = f.read()
    lines = b"".join(b"line %d\r\n" % i for i in range(1, 21))
    return {
        "sample": served(sample),
        "sample-small-reads": served(sample, max_read=3),
        "sample-read-fault": served(sample, fault=20),
        "sample-general-failure": served(sample, fault=21),
        "edges": served(b"A\r\n\r\nB\r\n\n\nC\nD\rE\n\rF\tG\r\n\x1aH\r\n"),
        "twenty-lines": served(lines + b"\n\n\x1a"),
        "twenty-one-lines": served(lines + b"\r\n"),
        "long-line": served(b"x" * 255 + b"\r\n" + b"y" * 600, max_read=7),
        "control-bytes": served(bytes(range(256)) * 2),
        "empty": served(b""),
    }


def number_value():
    texts = ["28", "09", "1,", "S", " 9", "-5", ".5", "1.2e3", "2d2", "1e", "&H1F", "&o17",
             "&17", "&B101", "1e39", "-1e-99999", "16777217", "&H" + "F" * 40,
             "0." + "0" * 60 + "1e61", " \t\n+7x", "1e-40"]
    return {f"{i:02}": t.encode() for i, t in enumerate(texts)}


def window():
    descriptors = {
        "article": (0, 0x07, "14,68,03,22,14,14,S"),
        "notice": (9, 0x1F, "28,54,09,16,15,1,S"),
        "no-shadow": (3, 0x70, "14,68,03,22,14,14,s"),
        "narrow": (5, 0x4E, "10,11,05,05,31,15,S"),
        "edge": (7, 0x07, "01,78,01,22,07,00,S"),
        "bottom": (1, 0x07, "70,80,24,25,14,01,S"),
        "empty": (0, 0x07, ""),
        "bad-colour": (0, 0x07, "10,20,03,05,32,01,S"),
        "fractions": (0, 0x07, ".5,.6,.7,&H,&O,-1,S"),
    }
    return {k: bytes([seed, attr]) + s.encode() for k, (seed, attr, s) in descriptors.items()}


def text_screen():
    def text(b):
        return bytes([3, len(b)]) + b

    mode = lambda *args: bytes([0, (1 << len(args)) - 1, *args])
    colours = lambda fg, bg: bytes([1, fg + 5, bg + 5])
    locate = lambda r, c: bytes([2, 3, r + 5, c + 5])
    end_line, read = bytes([4]), lambda r, c: bytes([5, r + 5, c + 5])
    report = bytes([6, 53, 0, 0x00, 0x02])
    return {
        "intro-start": bytes([0]) + mode(0, 0, 0) + colours(0, 12) + bytes([3, 216]) + b" " * 640,
        "bottom-right": bytes([0]) + locate(25, 80) + text(b"X") + text(b"Y") + end_line,
        "controls": bytes([0]) + locate(12, 79) + text(bytes([9, 7, 10, 11, 12, 28, 29, 30, 31, 13])),
        "fit-rule": bytes([0]) + locate(1, 70) + text(b"z" * 21) + read(2, 1),
        "far-values": bytes([0, 2, 3, 0xF0, 0xFF, 0x7F, 0xF0, 0x00, 0x80, 1, 0xF0, 0x10, 0x00, 5]),
        "forty-columns": bytes([8]) + locate(25, 40) + text(b"abc") + mode(1) + mode(0, 1),
        "mono": bytes([0]) + mode(7) + bytes([0, 15, 5, 5, 6, 7]) + report,
        "pages": bytes([16, 0, 12, 5, 6, 8]) + text(b"page") + read(1, 1),
    }


def module_file(code=b"#!/bin/sh\n", data=b"", text=b"", magic=b"rz", version=1,
                revision=(0x0110, 0x41), memory=1, flags=0, signature=0x0464):
    header = struct.pack("<2sHHBBIHHHIII", magic, version, revision[0], revision[1], 0, memory,
                         flags, 0, signature, len(code), len(data), len(text))
    return header + bytes(128 - len(header)) + code + data + text


def module_header():
    # byte 0: machine (bit 0 no coprocessor, bits 1-3 memory), byte 1: read size, byte 2:
    # unstartable code
    plenty, small = 0b1110, 0b0110
    fit = module_file(data=b"\x00data", text=b"text")
    return {
        "fit": bytes([plenty, 0, 0]) + fit,
        "fit-small-reads": bytes([plenty, 5, 0]) + fit,
        "unstartable": bytes([plenty, 0, 1]) + fit,
        "short": bytes([plenty, 0, 0]) + fit[:100],
        "magic": bytes([plenty, 0, 0]) + module_file(magic=b"MZ"),
        "version": bytes([plenty, 0, 0]) + module_file(version=2),
        "revision": bytes([plenty, 0, 0]) + module_file(revision=(0x0110, 0x40)),
        "coprocessor": bytes([plenty | 1, 0, 0]) + module_file(flags=0x8000),
        "signature": bytes([plenty, 0, 0]) + module_file(signature=0x0465),
        "memory": bytes([small, 0, 0]) + module_file(memory=0xFFFFFFFF),
        "code-ends-early": bytes([plenty, 0, 0]) + fit[:130],
        "data-ends-early": bytes([plenty, 0, 0]) + fit[:-6],
        "text-ends-early": bytes([plenty, 0, 0]) + fit[:-1],
        "huge-sizes": bytes([plenty, 0, 0]) + module_file()[:18] + b"\xff" * 12 + bytes(98),
    }


def hand_over_image():
    block = struct.pack("<hhfhhhf", 640, 480, 12.0, 2, 1, 67, 0.0)
    data, text, settings = b"\x00data", b"text", bytes(range(60))
    screen = bytes([0x20, 0x1F] * 2000) + bytes([0x1F, 16, 1, 0, 0, 0, 80, 6, 0, 1, 80]) + bytes(5)
    terminal = bytes([0x05, 0]) + struct.pack("<H", len(settings)) + settings
    offsets, at = [], 64
    for part in (data, text, screen, terminal):
        offsets += [at, len(part)]
        at += len(part)
    fixed = block + struct.pack("<4sHHHI8I", b"RZHO", 1, 0x0464, 64, at, *offsets)
    image = fixed + data + text + screen + terminal
    pending = bytearray(image)
    cursor_at = 64 + len(data) + len(text) + 4001
    pending[cursor_at:cursor_at + 3] = bytes([24, 0, 1])
    return {"intro": image, "pending-wrap": bytes(pending), "fixed-part-only": fixed}


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith("seed-"):
            os.unlink(os.path.join(folder, name))
    for name, data in seeds.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("fuzz_article", article())
    write("fuzz_number_value", number_value())
    write("fuzz_window", window())
    write("fuzz_text_screen", text_screen())
    write("fuzz_module_header", module_header())
    write("fuzz_hand_over_image", hand_over_image())
