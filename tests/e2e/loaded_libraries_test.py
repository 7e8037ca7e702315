"""The libraries of the optional parts that the intro loads itself, by their SONAME, when a
run needs them: libarchive for an archive it reads (all but ZIP), nettle for --list's SHA-256 and libtinfo for a
terminal's entry. A run from a directory or an image to no terminal loads none of them
(the dynamic linker's own account, LD_DEBUG=files, says which were loaded); where one
cannot be loaded (hidden in a private mount namespace), what needs it is refused in
words that name the Debian package, and the rest of the run plays as before."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402

# The SONAME's start (the version is the build's), per part.
LIBRARIES = {"ARCHIVES": "libarchive.so", "SHA256": "libnettle.so", "TERMINFO": "libtinfo.so"}


def sh(*argv, cwd=None):
    subprocess.run(argv, cwd=cwd, check=True, capture_output=True,
                   env=dict(os.environ, MTOOLS_NO_VFAT="1"))


def soname_path(start):
    """Where the loader finds the library whose SONAME begins with `start`."""
    cache = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    found = re.search(r"^\s*(" + re.escape(start) + r"\.\d+) .*=> (\S+)$", cache, re.M)
    return found.group(2) if found else None


class LoadedLibrariesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.disk = harness.Disk(prefix="loaded_libraries_")
        cls.addClassCleanup(cls.disk.close)
        cls.files = os.path.join(cls.disk.dir, "files")
        os.mkdir(cls.files)
        shutil.copy(os.path.join(harness.DISK, "R2.ASC"), cls.files)
        # A module of a few bytes, so that every disk fits on a floppy whatever the build
        # (a sanitized one's demo module does not).
        script = os.path.join(cls.disk.dir, "module.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        harness.run_tool("pack", "--code", script, "-o", os.path.join(cls.files, "MAIN.TBC"),
                         check=True)

    def zip_disk(self):
        skips.need_tools(self, "zip", "zip")
        path = os.path.join(self.disk.dir, "issue.zip")
        if not os.path.exists(path):
            sh("zip", "-q", "-X", "-j", path, *sorted(
                os.path.join(self.files, n) for n in os.listdir(self.files)))
        return path

    def tar_disk(self):
        """A tar.gz of the disk, read through libarchive (tar is on every Debian system)."""
        path = os.path.join(self.disk.dir, "issue.tar.gz")
        if not os.path.exists(path):
            sh("tar", "czf", path, "-C", self.files, *sorted(os.listdir(self.files)))
        return path

    def image_disk(self):
        skips.need_tools(self, "dosfstools", "mkfs.fat")
        skips.need_tools(self, "mtools", "mcopy")
        path = os.path.join(self.disk.dir, "issue.img")
        if not os.path.exists(path):
            sh("mkfs.fat", "-C", path, "1440")
            sh("mcopy", "-i", path, *sorted(
                os.path.join(self.files, n) for n in os.listdir(self.files)), "::/")
        return path

    def loaded(self, argv, wrap=()):
        """Runs `argv` (optionally inside `wrap`); its result and the libraries the dynamic
        linker loaded for it, by the names they were asked for."""
        with tempfile.TemporaryDirectory(dir=self.disk.dir) as log:
            env = harness.intro_env({"LD_DEBUG": "files",
                                     "LD_DEBUG_OUTPUT": os.path.join(log, "ld")})
            done = subprocess.run([*wrap, *argv], capture_output=True, env=env, timeout=60)
            names = set()
            for name in os.listdir(log):
                with open(os.path.join(log, name), errors="replace") as f:
                    names |= set(re.findall(r"file=(\S+) \[\d+\];  (?:needed|dynamically)",
                                            f.read()))
        return done, names

    def assert_loads(self, names, loads, never):
        for part in loads + never:
            library = LIBRARIES[part]
            found = any(n.startswith(library) for n in names)
            self.assertEqual(found, part in loads and skips.has_part(part),
                             f"{library} loaded: {found}; all loaded: {sorted(names)}")

    def test_each_library_is_loaded_only_where_the_run_needs_it(self):
        every = ("ARCHIVES", "SHA256", "TERMINFO")
        # What each case must load, and what it must not (libarchive links nettle itself).
        cases = [
            ("a directory, headless", lambda: harness.intro_command(disk=self.files),
             (), every),
            ("a floppy image, headless", lambda: harness.intro_command(disk=self.image_disk()),
             (), every),
            # A ZIP is read by the intro's own code.
            ("a ZIP, headless", lambda: harness.intro_command(disk=self.zip_disk()),
             (), every),
            ("a tar.gz, headless", lambda: harness.intro_command(disk=self.tar_disk()),
             ("ARCHIVES",), ("TERMINFO",)),
            ("--list of an image", lambda: [harness.INTRO, "--list", "-C", self.image_disk()],
             ("SHA256",), ("ARCHIVES", "TERMINFO")),
            ("--list of a tar.gz", lambda: [harness.INTRO, "--list", "-C", self.tar_disk()],
             ("ARCHIVES", "SHA256"), ("TERMINFO",)),
            # A terminal recording says what the terminal it was made for erases with.
            ("a directory with a terminal recording",
             lambda: harness.intro_command("--record", os.path.join(self.disk.dir, "r.cast"),
                                           disk=self.files), ("TERMINFO",),
             ("ARCHIVES", "SHA256")),
        ]
        for name, command, loads, never in cases:
            # A case that reads an archive plays only where the build reads archives.
            if "ARCHIVES" in loads and not skips.cases_need_part(self, "ARCHIVES"):
                continue
            with self.subTest(name):
                try:
                    argv = command()
                except unittest.SkipTest as skipped:
                    self.skipTest(str(skipped))
                done, names = self.loaded(argv)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assert_loads(names, loads, never)

    def test_a_terminal_loads_the_terminfo_library(self):
        with tempfile.TemporaryDirectory(dir=self.disk.dir) as log:
            pid, master = harness.spawn(
                [harness.INTRO, "-C", self.files, "--instant", "--no-handover"],
                env_extra={"LD_DEBUG": "files", "LD_DEBUG_OUTPUT": os.path.join(log, "ld")})
            _, status, _ = harness.run(pid, master)
            self.assertEqual(os.waitstatus_to_exitcode(status), 0)
            text = ""
            for name in os.listdir(log):
                with open(os.path.join(log, name), errors="replace") as f:
                    text += f.read()
        self.assertEqual("file=libtinfo.so" in text, skips.has_part("TERMINFO"))

    def hidden(self, part):
        """The command prefix that runs a command with the library of `part` hidden: an
        empty file bound over it in a private mount namespace."""
        skips.need_part(self, part)
        library = soname_path(LIBRARIES[part])
        if not library:
            self.skipTest(f"the loader's cache names no {LIBRARIES[part]}")
        user = [] if os.getuid() == 0 else ["--user", "--map-root-user"]
        wrap = ["unshare", *user, "--mount", "--propagation", "private", "sh", "-c",
                'mount --bind /dev/null "$0" && exec "$@"', os.path.realpath(library)]
        if subprocess.run([*wrap, "true"], capture_output=True).returncode != 0:
            self.skipTest("no private mount namespace here (unshare, mount --bind)")
        return wrap

    def test_an_archive_without_its_library_is_refused_in_words(self):
        wrap = self.hidden("ARCHIVES")
        done = subprocess.run([*wrap, *harness.intro_command(disk=self.tar_disk())],
                              capture_output=True, text=True, env=harness.intro_env(),
                              timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("issue.tar.gz: archives need libarchive (Debian: libarchive13",
                      done.stderr)
        self.assertIn("which cannot be loaded (", done.stderr)
        self.assertIn("install it, or unpack the archive and give -C the directory", done.stderr)
        # The directory still plays, and a ZIP, which needs no libarchive.
        disks = [self.files]
        if shutil.which("zip"):
            disks.append(self.zip_disk())
        for disk in disks:
            with self.subTest(disk=os.path.basename(disk)):
                played = subprocess.run([*wrap, *harness.intro_command(disk=disk)],
                                        capture_output=True, text=True,
                                        env=harness.intro_env(), timeout=60)
                self.assertEqual(played.returncode, 0, played.stderr)

    def test_a_listing_without_the_digest_library_says_why_it_has_no_digest(self):
        wrap = self.hidden("SHA256")
        done = subprocess.run([*wrap, harness.INTRO, "--list", "-C", self.image_disk()],
                              capture_output=True, text=True, env=harness.intro_env(),
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        line = next(l for l in done.stdout.splitlines() if l.startswith("sha256:"))
        self.assertIn("not computed: the SHA-256 needs nettle (Debian: libnettle8", line)
        self.assertIn("which cannot be loaded (", line)
        self.assertIn("R2.ASC", done.stdout)

    def test_a_terminal_without_the_terminfo_library_is_told_by_its_name(self):
        wrap = self.hidden("TERMINFO")
        pid, master = harness.spawn(
            [*wrap, harness.INTRO, "-C", self.files, "--instant", "--no-handover"])
        out, status, _ = harness.run(pid, master)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, out[-2000:])
        self.assertIn(harness.FRAME_END, out)


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    unittest.main()
