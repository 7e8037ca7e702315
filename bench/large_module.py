"""A copy of a magazine disk whose main module is large: its code is a shell script
padded with a comment to the size asked for, so the intro loads and checks every byte
and, when it hands over, the module ends at once."""

import os
import shutil
import struct
import tempfile

SCRIPT = b"#!/bin/sh\nexit 0\n"


def module_bytes_header(code_size):
    """The 128-byte module header for `code_size` bytes of code and no data or text."""
    memory_kib = (code_size + 1023) // 1024
    header = struct.pack("<2sHHBBIHHHIII", b"rz", 1, 0x0110, 0x41, 0, memory_kib, 0, 0,
                         0x0464, code_size, 0, 0)
    return header + bytes(128 - len(header))


def make_large_disk(disk, mib):
    """A new directory holding the article of `disk` and a MAIN.TBC of `mib` MiB; the
    caller removes it."""
    directory = tempfile.mkdtemp(prefix="large_module_")
    shutil.copy(os.path.join(disk, "R2.ASC"), directory)
    code_size = mib * 1024 * 1024
    with open(os.path.join(directory, "MAIN.TBC"), "wb") as f:
        f.write(module_bytes_header(code_size))
        f.write(SCRIPT)
        padding = code_size - len(SCRIPT)
        chunk = b"#" * (1024 * 1024)
        while padding > 0:
            f.write(chunk[:min(padding, len(chunk))])
            padding -= len(chunk)
    return directory
