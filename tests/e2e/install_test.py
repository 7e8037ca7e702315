"""`cmake --install` into a DESTDIR puts exactly the programs, their manual pages, the
documentation, bash completion and the sample disk in place, the pages naming the disk
where this install put it, and the installed intro plays the installed disk; every
EXAMPLES line of the installed pages works as written against an installed prefix;
`cpack -G DEB` makes a package of the same files that declares the libraries it needs
(recommending those the intro loads only when a run needs them), with a description of
plain lines, that lintian finds no error in (skipped where cpack,
dpkg-deb, dpkg-shlibdeps or lintian is missing). A built web edition named when the install
runs is installed whole, and the installed intro-gallery copies it into its gallery
without --site even from a prefix moved elsewhere (skipped where no site is built); without
one the gallery's pages say how to get the player; a folder without a built site is
refused in words."""

import gzip
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402

BUILD = os.path.abspath(os.environ.get("INTRO_BUILD_DIR", "build"))
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")

FILES = {
    "bin/intro", "bin/intro-module", "share/man/man1/intro.1.gz",
    "share/man/man1/intro-module.1.gz", "share/intro/disk/R2.ASC", "share/intro/disk/MAIN.TBC",
    "share/doc/intro/copyright", "share/doc/intro/changelog.gz", "share/doc/intro/README.md",
    "share/doc/intro/hand-over.md", "share/bash-completion/completions/intro",
    "share/bash-completion/completions/intro-module",
}
# The gallery is built where the build has libpng and nettle.
GALLERY = os.path.exists(os.path.join(BUILD, "intro-gallery"))
if GALLERY:
    FILES |= {"bin/intro-gallery", "share/man/man1/intro-gallery.1.gz",
              "share/bash-completion/completions/intro-gallery"}
# The web edition the build was configured to install (INTRO_WEB_SITE_DIR), if any, and
# the one built beside it for the browser tests.
CONFIGURED_SITE = ""
with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as cache:
    for entry in cache:
        if entry.startswith("INTRO_WEB_SITE_DIR:"):
            CONFIGURED_SITE = entry.split("=", 1)[1].strip()
BUILT_SITE = os.environ.get("INTRO_WEB_SITE", "")
SITE_DEST = "share/intro/site"
NO_PLAYER = "The player is not part of this gallery"
PAGES = ("intro.1.gz", "intro-module.1.gz") + (("intro-gallery.1.gz",) if GALLERY else ())
PROMPT = b"Press a key to end."
# The tools the manual pages' examples run beside the installed programs.
PACKAGE_OF_TOOL = {"asciinema": "asciinema"}
# The script an EXAMPLES line packs: it reads the hand-over block as the page says.
MY_MODULE = "#!/bin/sh\nhead -c 18 <&3 | od -An -tx1\n"


def page_text(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def example_lines(page):
    """The command lines of the page's EXAMPLES section: its .RS blocks, line by line."""
    lines, section, block = [], None, False
    for line in page.splitlines():
        if line.startswith(".SH"):
            section = line[4:]
        elif section == "EXAMPLES" and line in (".RS", ".RE"):
            block = line == ".RS"
        elif section == "EXAMPLES" and block and not line.startswith("."):
            lines.append(line.replace("\\-", "-"))
    return lines


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        found |= {os.path.relpath(os.path.join(folder, n), root) for n in names}
    return found


def tree(root):
    """Every file under `root` with its bytes."""
    files = {}
    for name in files_under(root):
        with open(os.path.join(root, name), "rb") as f:
            files[name] = f.read()
    return files


if CONFIGURED_SITE:
    FILES |= {os.path.join(SITE_DEST, name) for name in files_under(CONFIGURED_SITE)}


class InstallTest(harness.DiskTest):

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
                for page in PAGES:
                    text = page_text(os.path.join(root, "share/man/man1", page))
                    text = text.replace("\\-", "-")
                    self.assertTrue(f"{prefix}/share/intro/disk" in text, page)
                    doc = "README.md" if page == "intro-gallery.1.gz" else "hand-over.md"
                    self.assertTrue(f"{prefix}/share/doc/intro/{doc}" in text, page)
                    if page == "intro.1.gz":
                        self.assertTrue(
                            f"{prefix}/share/bash-completion/completions/intro" in text, page)
                    if prefix != "/usr":
                        self.assertFalse("/usr/share/intro/disk" in text, page)
                disk = os.path.join(root, "share/intro/disk")
                played = subprocess.run([os.path.join(root, "bin/intro"), "-C", disk,
                                         "--headless", "--instant", "--no-handover"],
                                        capture_output=True, timeout=60)
                self.assertEqual(played.returncode, 0, played.stderr)
                inspected = subprocess.run([os.path.join(root, "bin/intro-module"), "inspect",
                                            os.path.join(disk, "MAIN.TBC")],
                                           capture_output=True, text=True)
                self.assertIn("result: fit to start", inspected.stdout)

    def install_with_site(self, prefix, site):
        """The install script run with INTRO_WEB_SITE_DIR named, as for a build configured
        without it; the completed process."""
        return subprocess.run([CMAKE, f"-DINTRO_WEB_SITE_DIR={site}",
                               f"-DCMAKE_INSTALL_PREFIX={prefix}", "-P",
                               os.path.join(BUILD, "cmake_install.cmake")],
                              capture_output=True, text=True, timeout=300)

    def make_gallery(self, program):
        """A gallery of one disk (the sample's article and module) by `program`, without
        --site; its folder."""
        shelf = os.path.join(self.dir, "shelf", "nr1")
        os.makedirs(shelf)
        shutil.copy(os.path.join(harness.DISK, "R2.ASC"), shelf)
        shutil.copy(os.path.join(harness.DISK, "MAIN.TBC"), shelf)
        out = os.path.join(self.dir, "gallery")
        shutil.rmtree(out, ignore_errors=True)
        done = subprocess.run([program, "-o", out, os.path.dirname(shelf)], cwd=self.dir,
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        return out

    def disk_page(self, out):
        with open(os.path.join(out, "manifest.json"), encoding="utf-8") as f:
            page = json.load(f)[0]["files"]["page"]
        with open(os.path.join(out, page), encoding="utf-8") as f:
            return f.read()

    def test_the_installed_site_is_the_gallerys_player_wherever_the_prefix_moves(self):
        if not GALLERY:
            self.skipTest("intro-gallery is not built (it needs libpng and nettle)")
        if not os.path.isfile(os.path.join(BUILT_SITE, "index.html")):
            skips.skip(self, "emscripten", f"no built web edition in {BUILT_SITE or '(unset)'}")
        prefix = os.path.join(self.dir, "first")
        done = self.install_with_site(prefix, BUILT_SITE)
        self.assertEqual(done.returncode, 0, done.stderr)
        site = tree(BUILT_SITE)
        self.assertEqual(tree(os.path.join(prefix, SITE_DEST)), site)
        page = page_text(os.path.join(prefix, "share/man/man1/intro-gallery.1.gz"))
        self.assertIn(f"{prefix}/{SITE_DEST}", page.replace("\\-", "-"))
        moved = os.path.join(self.dir, "moved")
        os.rename(prefix, moved)
        out = self.make_gallery(os.path.join(moved, "bin/intro-gallery"))
        self.assertEqual(tree(os.path.join(out, "player")), site)
        self.assertIn('data-player="../../player/index.html?article=', self.disk_page(out))
        self.assertNotIn(NO_PLAYER, self.disk_page(out))

    def test_without_an_installed_site_the_gallerys_pages_say_how_to_get_the_player(self):
        if not GALLERY:
            self.skipTest("intro-gallery is not built (it needs libpng and nettle)")
        if CONFIGURED_SITE:
            self.skipTest(f"this build installs the site of {CONFIGURED_SITE}")
        root = self.install("/opt/intro")
        self.assertFalse(os.path.exists(os.path.join(root, SITE_DEST)))
        out = self.make_gallery(os.path.join(root, "bin/intro-gallery"))
        self.assertFalse(os.path.exists(os.path.join(out, "player")))
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            self.assertIn(NO_PLAYER, f.read())
        self.assertIn(NO_PLAYER, self.disk_page(out))
        self.assertNotIn('id="play"', self.disk_page(out))

    def test_a_folder_without_a_built_site_is_refused_in_words(self):
        empty = os.path.join(self.dir, "not-a-site")
        os.mkdir(empty)
        done = self.install_with_site(os.path.join(self.dir, "prefix"), empty)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(f"INTRO_WEB_SITE_DIR: {empty} holds no built web edition (no index.html)",
                      " ".join(done.stderr.split()))

    def test_bash_completes_both_programs(self):
        if not shutil.which("bash"):
            self.skipTest("no bash on this machine")
        root = self.install("/usr")
        completions = os.path.join(root, "share/bash-completion/completions")
        image = os.path.join(self.dir, "issue7.img")
        with open(image, "wb"):
            pass
        rows = [("intro", "_intro", ["intro", "--disp"], ["--display"]),
                ("intro", "_intro", ["intro", "--li"], ["--list"]),
                # -C takes an image or an archive as well as a directory.
                ("intro", "_intro", ["intro", "-C", image[:-5]], [image]),
                ("intro", "_intro", ["intro", "--display", "ega"], ["ega", "ega-mono"]),
                ("intro", "_intro", ["intro", "--colors", ""], ["16", "256", "truecolor"]),
                ("intro-module", "_intro_module", ["intro-module", "in"], ["inspect"]),
                ("intro-module", "_intro_module", ["intro-module", "pack", "--cop"],
                 ["--coprocessor"])]
        if GALLERY:
            rows += [("intro-gallery", "_intro_gallery", ["intro-gallery", "--disk-"],
                      ["--disk-memory", "--disk-seconds"]),
                     ("intro-gallery", "_intro_gallery", ["intro-gallery", "-j", ""], [])]
        for program, function, words, expected in rows:
            with self.subTest(" ".join(words)):
                script = (f'source "$1"; COMP_WORDS=({" ".join(repr(w) for w in words)}); '
                          f'COMP_CWORD={len(words) - 1}; {function}; '
                          'printf "%s\\n" "${COMPREPLY[@]}"')
                done = subprocess.run(["bash", "-c", script, "bash",
                                       os.path.join(completions, program)],
                                      capture_output=True, text=True, timeout=30)
                self.assertEqual(done.stderr, "")
                self.assertEqual(sorted(done.stdout.split()), expected)

    def test_every_example_of_both_installed_pages_works_as_written(self):
        prefix = os.path.join(self.dir, "usr")
        done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        work = os.path.join(self.dir, "work")
        os.mkdir(work)
        with open(os.path.join(work, "my-module.sh"), "w", encoding="utf-8") as f:
            f.write(MY_MODULE)
        env = {"PATH": os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"],
               "PWD": work}
        refused = []
        for page in PAGES:
            lines = example_lines(page_text(os.path.join(prefix, "share/man/man1", page)))
            self.assertGreaterEqual(len(lines), 2 if page == "intro-gallery.1.gz" else 3, page)
            for line in lines:
                with self.subTest(line):
                    tool = line.split()[0]
                    if not shutil.which(tool, path=env["PATH"]):
                        skips.skip(self, PACKAGE_OF_TOOL.get(tool, tool), f"no {tool}")
                    # In a terminal, as a reader of the page would type it; the demo
                    # module at the end of a played intro gets a key.
                    pid, master = harness.spawn(["sh", "-c", line], env_extra=env,
                                                child_setup=lambda: os.chdir(work))
                    typed = []

                    def type_a_key(out):
                        if not typed and PROMPT in out:
                            typed.append(True)
                            os.write(master, b"q")

                    out, status, _ = harness.run(pid, master, type_a_key, timeout=60)
                    if status and skips.refusal(out):
                        refused.append(line)
                        skips.skip_if_refused(self, out)
                    self.assertEqual(os.waitstatus_to_exitcode(status), 0,
                                     out.decode("utf-8", "replace")[-2000:])
        made_files = ["screen.png", "intro.cast", "intro.gif", "magazine/MAIN.TBC"]
        if GALLERY:
            made_files += ["gallery/index.html", "gallery/manifest.json"]
        for made in made_files:
            if any(made in line for line in refused):
                continue
            self.assertTrue(os.path.isfile(os.path.join(work, made)), made)

    def test_a_debian_package_declares_its_dependencies(self):
        missing = [tool for tool in (CPACK, "dpkg-deb", "dpkg-shlibdeps")
                   if not shutil.which(tool)]
        if missing:
            skips.skip(self, "dpkg-dev", f"no Debian package without {', '.join(missing)}")
        done = subprocess.run([CPACK, "-G", "DEB", "--config",
                               os.path.join(BUILD, "CPackConfig.cmake"), "-B", self.dir],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        packages = [n for n in os.listdir(self.dir) if n.endswith(".deb")]
        self.assertEqual(len(packages), 1, packages)
        deb = os.path.join(self.dir, packages[0])
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Depends", "Recommends"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("Package: intro", fields)
        depends = fields.split("Depends:", 1)[1].split("Recommends:", 1)[0]
        recommends = fields.split("Recommends:", 1)[1] if "Recommends:" in fields else ""
        for library in ("libc6", "libstdc++6"):
            self.assertIn(library, depends)
        # The libraries of the optional parts the build has.
        if skips.has_part("PNG"):
            self.assertIn("libpng", depends)
        if skips.has_part("ZLIB"):
            self.assertIn("zlib1g", depends)
        if skips.has_part("GIF"):
            self.assertIn("libgif7", depends)
        # Archives are read with libarchive and --list's SHA-256 with nettle, the system's
        # shared libraries, which the intro loads only when a disk needs them: the package
        # recommends them, and the program does not link them.
        unpacked = os.path.join(self.dir, "unpacked")
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        linked = []
        for program in os.listdir(os.path.join(unpacked, "usr/bin")):
            dynamic = subprocess.run(["readelf", "-d", os.path.join(unpacked, "usr/bin", program)],
                                     capture_output=True, text=True, check=True).stdout
            linked += [program + ": " + line for line in dynamic.splitlines() if "(NEEDED)" in line]
        for part, package, library in (("ARCHIVES", "libarchive13", "libarchive.so"),
                                       ("SHA256", "libnettle8", "libnettle.so")):
            with self.subTest(part=part):
                if skips.has_part(part):
                    self.assertIn(package, recommends, fields)
                self.assertNotIn(package, depends)
                self.assertFalse([line for line in linked if library in line], linked)
        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                                 check=True).stdout
        packed = {line.split()[-1].lstrip("./") for line in listing.splitlines()
                  if not line.startswith("d")}
        self.assertEqual(packed, {"usr/" + f for f in FILES})
        description = subprocess.run(["dpkg-deb", "-f", deb, "Description"],
                                     capture_output=True, text=True, check=True).stdout
        for line in description.splitlines()[1:]:
            self.assertFalse(line.startswith(" ;"), description)
            self.assertLessEqual(len(line), 80, line)
        if not shutil.which("lintian"):
            skips.skip(self, "lintian", "no lintian")
        checked = subprocess.run(["lintian", "--allow-root", deb], capture_output=True,
                                 text=True, timeout=300)
        errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], checked.stdout + checked.stderr)


if __name__ == "__main__":
    sys.exit(unittest.main())
