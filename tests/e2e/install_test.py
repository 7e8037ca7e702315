"""`cmake --install` into a DESTDIR puts exactly both programs, both manual pages and the
sample disk in place, the pages naming the disk where this install put it, and the
installed intro plays the installed disk; `cpack -G DEB` makes a package of the same
files that declares the libraries it needs (skipped where cpack, dpkg-deb or
dpkg-shlibdeps is missing)."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(os.environ.get("INTRO_BUILD_DIR", "build"))
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")

FILES = {
    "bin/intro", "bin/intro-module", "share/man/man1/intro.1", "share/man/man1/intro-module.1",
    "share/intro/disk/R2.ASC", "share/intro/disk/MAIN.TBC",
}


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        found |= {os.path.relpath(os.path.join(folder, n), root) for n in names}
    return found


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="intro-install-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def install(self, prefix):
        destdir = os.path.join(self.dir, "dest" + prefix.replace("/", "_"))
        done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix],
                              env=dict(os.environ, DESTDIR=destdir), capture_output=True,
                              text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return destdir + prefix

    def test_install_puts_programs_pages_and_disk_in_place(self):
        for prefix in ("/usr", "/opt/intro"):
            with self.subTest(prefix):
                root = self.install(prefix)
                self.assertEqual(files_under(root), FILES)
                for page in ("intro.1", "intro-module.1"):
                    with open(os.path.join(root, "share/man/man1", page), encoding="utf-8") as f:
                        text = f.read()
                    self.assertIn(f"{prefix}/share/intro/disk", text, page)
                    if prefix != "/usr":
                        self.assertNotIn("/usr/share/intro/disk", text, page)
                disk = os.path.join(root, "share/intro/disk")
                played = subprocess.run([os.path.join(root, "bin/intro"), "-C", disk,
                                         "--headless", "--instant", "--no-handover"],
                                        capture_output=True, timeout=60)
                self.assertEqual(played.returncode, 0, played.stderr)
                inspected = subprocess.run([os.path.join(root, "bin/intro-module"), "inspect",
                                            os.path.join(disk, "MAIN.TBC")],
                                           capture_output=True, text=True)
                self.assertIn("result: fit to start", inspected.stdout)

    def test_a_debian_package_declares_its_dependencies(self):
        missing = [tool for tool in (CPACK, "dpkg-deb", "dpkg-shlibdeps")
                   if not shutil.which(tool)]
        if missing:
            self.skipTest(f"no Debian package without {', '.join(missing)} (dpkg-dev)")
        done = subprocess.run([CPACK, "-G", "DEB", "--config",
                               os.path.join(BUILD, "CPackConfig.cmake"), "-B", self.dir],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        packages = [n for n in os.listdir(self.dir) if n.endswith(".deb")]
        self.assertEqual(len(packages), 1, packages)
        deb = os.path.join(self.dir, packages[0])
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Depends"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("Package: intro", fields)
        depends = fields.split("Depends:", 1)[1]
        for library in ("libc6", "libstdc++6"):
            self.assertIn(library, depends)
        if os.path.exists("/usr/include/png.h"):
            self.assertIn("libpng", depends)
            self.assertIn("zlib1g", depends)
        # Archives are read with libarchive, linked statically where it can be, so the
        # package depends on its decompressors instead; --list's SHA-256 on nettle.
        if os.path.exists("/usr/include/archive.h"):
            self.assertTrue("libarchive13" in depends or "liblzma5" in depends, depends)
        if os.path.exists("/usr/include/nettle/sha2.h"):
            self.assertIn("libnettle8", depends)
        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                                 check=True).stdout
        packed = {line.split()[-1].lstrip("./") for line in listing.splitlines()
                  if not line.startswith("d")}
        self.assertEqual(packed, {"usr/" + f for f in FILES})


if __name__ == "__main__":
    sys.exit(unittest.main())
