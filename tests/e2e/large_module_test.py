"""A large main module costs the intro no memory of its own: its code goes from the
file to the memory file it starts from inside the kernel, and its data and text
constants into the hand-over image's. Peak resident memory is taken
with GNU time, whose child starts from time's own small address space, not from this
interpreter's (the high-water mark of the address space an exec replaces stays in the
figure)."""

import hashlib
import os
import shutil
import subprocess
import sys
import time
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


# What the module was handed, for the test to check: a digest of its code ($0 is the
# descriptor the kernel started it from) and of the data at offset 64 of the image.
REPORTER = b"""#!/bin/sh
{ sha256sum < "$0"; tail -c +65 <&3 | head -c %d | sha256sum; } > handed.txt
exit 0
"""


def memory_file_bytes(pid):
    """The shared memory the memory files open in process `pid` take (their allocated
    blocks: a hole takes none; a file open twice counts once), or None once the process
    is gone."""
    files = {}
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            path = f"/proc/{pid}/fd/{fd}"
            try:
                if os.readlink(path).startswith("/memfd:"):
                    st = os.stat(path)
                    files[(st.st_dev, st.st_ino)] = st.st_blocks * 512
            except FileNotFoundError:
                pass
    except (FileNotFoundError, ProcessLookupError):
        return None
    return sum(files.values())


class LargeModuleInArchiveTest(unittest.TestCase):
    """A small tar.gz whose MAIN.TBC expands to 300 MiB (zeros compress about a
    thousandfold, as in an archive bomb; libarchive streams it, where a ZIP's members are
    held to 4 MiB): the module starts with every byte, while the memory files of the
    hand-over hold no part of it and the intro's resident memory stays small."""

    CODE_MIB = 256
    DATA_MIB = 44

    @classmethod
    def setUpClass(cls):
        if not os.access(GNU_TIME, os.X_OK):
            raise unittest.SkipTest(skips.record("time", "no GNU time", cls.__name__))
        if not skips.has_part("ARCHIVES"):
            entry = skips.parts()["ARCHIVES"]
            raise unittest.SkipTest(skips.record(entry["package"],
                                                 f"built without {entry['brings']}",
                                                 cls.__name__))
        cls.disk = harness.Disk(prefix="large_archive_")
        cls.addClassCleanup(cls.disk.close)
        files = os.path.join(cls.disk.dir, "files")
        os.mkdir(files)
        shutil.copy(os.path.join(harness.DISK, "R2.ASC"), files)
        # The parts as sparse files: only the archive made of them is ever on disk whole.
        code = os.path.join(cls.disk.dir, "code")
        with open(code, "wb") as f:
            f.write(REPORTER % (cls.DATA_MIB * MIB))
            f.truncate(cls.CODE_MIB * MIB)
        data = os.path.join(cls.disk.dir, "data")
        with open(data, "wb") as f:
            f.truncate(cls.DATA_MIB * MIB)
            f.seek(cls.DATA_MIB * MIB // 2)
            f.write(b"the middle of the data")
        cls.expected = [sha256_of(code), sha256_of(data)]
        module = os.path.join(files, "MAIN.TBC")
        harness.run_tool("pack", "--code", code, "--data", data, "-o", module, check=True)
        cls.archive = os.path.join(cls.disk.dir, "issue.tar.gz")
        with open(cls.archive, "wb") as out:
            tar = subprocess.Popen(["tar", "-c", "-C", files, "R2.ASC", "MAIN.TBC"],
                                   stdout=subprocess.PIPE)
            subprocess.run(["gzip", "-1"], stdin=tar.stdout, stdout=out, check=True)
            tar.stdout.close()
            assert tar.wait() == 0
        for made in (module, code, data):
            os.unlink(made)
        cls.user = os.path.join(cls.disk.dir, "user")
        os.mkdir(cls.user)

    def handed(self):
        with open(os.path.join(self.user, "handed.txt")) as f:
            return [line.split()[0] for line in f]

    def test_the_archive_is_small_and_the_module_expands_to_300_mib(self):
        self.assertLess(os.path.getsize(self.archive), 2 * MIB)

    def test_the_memory_files_hold_none_of_it_while_the_module_starts_with_every_byte(self):
        command = harness.intro_command(disk=self.archive, handover=True)
        run = subprocess.Popen(command, cwd=self.user, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        most = 0
        while run.poll() is None:
            held = memory_file_bytes(run.pid)
            most = max(most, held or 0)
            time.sleep(0.002)
        self.assertEqual(run.returncode, 0, run.stderr.read())
        run.stderr.close()
        self.assertEqual(self.handed(), self.expected)
        # The block, the screen and the settings are what the hand-over's memory holds.
        self.assertLess(most, MIB, f"{most} bytes of memory files")

    def test_the_resident_memory_stays_under_8_mib(self):
        for options in (["--no-handover"], []):
            with self.subTest(options=options):
                done = subprocess.run([GNU_TIME, "-f", "%M", *harness.intro_command(
                    *options, disk=self.archive, handover=True)], cwd=self.user,
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                peak = int(done.stderr.decode().strip().splitlines()[-1])
                self.assertLess(peak, PEAK_KIB, f"peak resident memory {peak} KiB")


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(MIB), b""):
            digest.update(chunk)
    return digest.hexdigest()


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    unittest.main()
