"""A large main module costs the intro no memory of its own: its code goes from the
file to the memory file it starts from inside the kernel, and its data and text
constants into the hand-over image's. Peak resident memory is taken
with GNU time, whose child starts from time's own small address space, not from this
interpreter's (the high-water mark of the address space an exec replaces stays in the
figure)."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402

GNU_TIME = "/usr/bin/time"

MIB = 1024 * 1024
CODE_MIB = 64
PEAK_KIB = 8 * 1024

# Compares the code it was started from (the kernel passes the memory file as $0) with
# the code that was packed, then ends; the padding after "exit" is never read as script.
CHECKER = b"""#!/bin/sh
if cmp -s "$0" code; then echo same; else echo different; fi > compared.txt
exit 0
"""


class LargeModuleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(GNU_TIME, os.X_OK):
            raise unittest.SkipTest(skips.record("time", "no GNU time", cls.__name__))
        cls.disk = harness.Disk(prefix="large_module_")
        cls.addClassCleanup(cls.disk.close)
        cls.dir = cls.disk.dir
        cls.disk.article()
        packed = cls.disk.pack(CHECKER + b"#" * (CODE_MIB * MIB - len(CHECKER)))
        assert packed.returncode == 0, packed.stderr

    def peak_kib(self, *options):
        """Runs the intro headless on the large module; its status and peak RSS in KiB."""
        done = subprocess.run([GNU_TIME, "-f", "%M", *self.disk.command(*options, handover=True)],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        peak = int(done.stderr.decode().strip().splitlines()[-1])
        return done.returncode, peak, done.stderr

    def test_checking_a_64_mib_module_stays_under_8_mib(self):
        status, peak, err = self.peak_kib("--no-handover")
        self.assertEqual(status, 0, err)
        self.assertLess(peak, PEAK_KIB, f"peak resident memory {peak} KiB")

    def test_a_64_mib_module_starts_with_every_byte_of_its_code(self):
        compared = os.path.join(self.dir, "compared.txt")
        if os.path.exists(compared):
            os.unlink(compared)
        status, peak, err = self.peak_kib()
        self.assertEqual(status, 0, err)
        with open(compared) as f:
            self.assertEqual(f.read(), "same\n")
        self.assertLess(peak, PEAK_KIB, f"peak resident memory {peak} KiB")


    def test_64_mib_of_data_reach_the_image_whole_and_cost_no_memory_either(self):
        # Data and text constants go into the hand-over image as the code goes into its
        # memory file; the module finds the data at offset 64, after the image's fixed part.
        data = os.path.join(self.dir, "data")
        with open(data, "wb") as f:
            for i in range(CODE_MIB):
                f.write(bytes([i]) * MIB)
        reader = os.path.join(self.dir, "reader")
        with open(reader, "wb") as f:
            f.write(b"#!/bin/sh\n"
                    b"tail -c +65 <&3 | head -c %d | cmp -s - data && echo same > data.txt\n"
                    % (CODE_MIB * MIB))
        module = os.path.join(self.dir, "MAIN.TBC")
        os.rename(module, module + ".code")
        try:
            harness.run_tool("pack", "--code", reader, "--data", data, "--text", reader,
                             "-o", module, check=True)
            for options in (["--no-handover"], []):
                with self.subTest(options=options):
                    status, peak, err = self.peak_kib(*options)
                    self.assertEqual(status, 0, err)
                    self.assertLess(peak, PEAK_KIB, f"peak resident memory {peak} KiB")
            with open(os.path.join(self.dir, "data.txt")) as f:
                self.assertEqual(f.read(), "same\n")
        finally:
            os.replace(module + ".code", module)


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    unittest.main()
