"""intro-gallery end to end, on a collection made at test time by independent tools (a
folder, mkfs.fat and mtools images, zip and 7z archives) with broken disks among them:
every file of a disk is the intro's own for that disk, byte for byte; a disk that does
not play has its row and page with the intro's report line and the sentence after it;
names from disks stay text; two runs into fresh folders give the same bytes; a rerun
makes only what changed and removes what is gone; the exit status is 0, 1 or 2. Tools
that are missing skip what needs them, with the reason."""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

GALLERY = os.path.join(os.path.dirname(harness.INTRO), "intro-gallery")
ARTICLE = os.path.join(harness.DISK, "R2.ASC")
MODULE = os.path.join(harness.DISK, "MAIN.TBC")
ZIP_MEMBER_CAP = 4 << 20  # the most a ZIP member unpacks to
# A name that is markup, as a hostile collection would bring it.
MARKUP = "<img src=x onerror=alert(1)>"


def have(*tools):
    return all(shutil.which(t) for t in tools)


def sh(*argv, cwd=None):
    subprocess.run(argv, cwd=cwd, check=True, capture_output=True,
                   env=dict(os.environ, MTOOLS_NO_VFAT="1"))


def article_with(word):
    """The sample article with `word` in place of its greeting's last word."""
    with open(ARTICLE, "rb") as f:
        text = f.read()
    assert b"lezers," in text
    return text.replace(b"lezers,", word.encode("ascii") + b",", 1)


def tree(root):
    """Every file under `root` with its bytes."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


class Collection:
    """A folder `shelf` of disks made by the tools, with the unique word of each played
    disk's article, and the broken disks' names."""

    def __init__(self, root):
        self.root = root
        self.shelf = os.path.join(root, "shelf")
        os.makedirs(self.shelf)
        self.words = {}  # source -> a word only its article has
        self.broken = []
        self.skipped = []  # what could not be made, and why
        files = os.path.join(root, "files")
        # A sanitized build's demo module is larger than the 4 MiB a ZIP's member may
        # unpack to: a small module of its own then stands in (--no-handover starts none).
        module = MODULE
        if os.path.getsize(MODULE) > ZIP_MEMBER_CAP:
            small = os.path.join(root, "small")
            os.makedirs(small)
            with open(os.path.join(small, "code"), "wb") as f:
                f.write(b"#!/bin/sh\nexit 0\n")
            module = os.path.join(small, "MAIN.TBC")
            subprocess.run([harness.TOOL, "pack", "--code", os.path.join(small, "code"),
                            "-o", module], check=True, capture_output=True)

        def files_with(word, name="files"):
            folder = os.path.join(root, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "R2.ASC"), "wb") as f:
                f.write(article_with(word))
            shutil.copy(module, folder)
            return folder

        folder = os.path.join(self.shelf, "nr1")
        shutil.copytree(files_with("Zeppelinwoord", "f1"), folder)
        self.words["shelf/nr1"] = "zeppelinwoord"
        if have("mkfs.fat", "mcopy"):
            image = os.path.join(self.shelf, "nr2.img")
            # A sanitized build's demo module is larger than a floppy: the image grows to hold it.
            kilobytes = max(1440, os.path.getsize(module) // 1024 + 512)
            sh("mkfs.fat", "-C", "-n", "KOR NR 2", image, str(kilobytes))
            made = files_with("Okapiwoord", "f2")
            sh("mcopy", "-i", image, os.path.join(made, "R2.ASC"), os.path.join(made, "MAIN.TBC"),
               "::/")
            self.words["shelf/nr2.img"] = "okapiwoord"
            # An image without the article: refused before it plays.
            empty = os.path.join(self.shelf, "empty.img")
            sh("mkfs.fat", "-C", empty, "720")
            self.broken.append("shelf/empty.img")
        else:
            self.skipped.append("mkfs.fat or mtools is not installed (dosfstools, mtools)")
        if have("zip"):
            made = files_with("Quaggawoord", "f3")
            sh("zip", "-q", "-X", os.path.join(self.shelf, MARKUP + ".zip"), "R2.ASC",
               "MAIN.TBC", cwd=made)
            self.words[f"shelf/{MARKUP}.zip"] = "quaggawoord"
        else:
            self.skipped.append("zip is not installed")
        if have("7z"):
            made = files_with("Wombatwoord", "f4")
            sh("7z", "a", "-bd", os.path.join(self.shelf, "sub", "nr4.7z"), "R2.ASC", "MAIN.TBC",
               cwd=made)
            self.words["shelf/sub/nr4.7z"] = "wombatwoord"
        else:
            self.skipped.append("7z is not installed (7zip)")
        # A damaged archive whose name would act on a terminal, and an article that ends
        # the run with a run-time error.
        with open(os.path.join(self.shelf, "damaged\x1b[2J.zip"), "wb") as f:
            f.write(b"PK\x03\x04" + bytes(40))
        self.broken.append("shelf/damaged\x1b[2J.zip")
        long_article = os.path.join(self.shelf, "toolong")
        os.makedirs(long_article)
        with open(os.path.join(long_article, "R2.ASC"), "wb") as f:
            f.write(b"".join(b"line %d\r\n" % n for n in range(21)))
        shutil.copy(module, long_article)
        self.broken.append("shelf/toolong")
        # No disks: a note, and a link out of the shelf to a disk elsewhere.
        with open(os.path.join(self.shelf, "README.TXT"), "w") as f:
            f.write("Het archief van de club\n")
        outside = files_with("Verbodenwoord", "outside")
        os.symlink(outside, os.path.join(self.shelf, "link"))
        # A disk whose article is a link to a file outside the shelf.
        linked = os.path.join(self.shelf, "linked")
        os.makedirs(linked)
        os.symlink(os.path.join(outside, "R2.ASC"), os.path.join(linked, "R2.ASC"))
        shutil.copy(module, linked)
        self.broken.append("shelf/linked")
        del files

    def played(self):
        return sorted(self.words)


class GalleryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(GALLERY):
            raise unittest.SkipTest("intro-gallery is not built (it needs libpng and nettle)")
        cls.disk = harness.Disk(prefix="intro-gallery-")
        cls.addClassCleanup(cls.disk.close)
        cls.dir = cls.disk.dir
        cls.collection = Collection(cls.dir)
        cls.first = cls.gallery("-j", "3", "-o", "out", "shelf")
        cls.out = os.path.join(cls.dir, "out")
        cls.manifest = json.loads(read(os.path.join(cls.out, "manifest.json")))

    @classmethod
    def gallery(cls, *args):
        return subprocess.run([GALLERY, *args], cwd=cls.dir, capture_output=True, timeout=300)

    def record(self, source):
        found = [r for r in self.manifest if r["source"] == source]
        self.assertEqual(len(found), 1, source)
        return found[0]

    def intro(self, source, *args):
        # The gallery's runs see none of the user's environment.
        return subprocess.run([harness.INTRO, "--instant", "--headless", "--no-handover", *args,
                               "-C", source], cwd=self.dir, capture_output=True, env={},
                              timeout=60)

    def test_the_collection_is_found_in_name_order_without_notes_or_links(self):
        for why in self.collection.skipped:
            print("skipped part of the collection:", why, file=sys.stderr)
        sources = [r["source"] for r in self.manifest]
        self.assertEqual(sources, sorted(self.collection.played() + self.collection.broken))
        self.assertIn(b"symbolic links inside the SOURCE folders were not followed",
                      self.first.stderr)
        self.assertNotIn("verbodenwoord", read(os.path.join(self.out, "search.json"), "r"))

    def test_every_file_of_a_played_disk_is_the_intros_own(self):
        for source in self.collection.played():
            with self.subTest(source):
                r = self.record(source)
                self.assertEqual(r["status"], "played")
                self.assertEqual(r["message"], "")
                files = r["files"]
                # Outside the disk: a folder disk is played where it is.
                x = os.path.join(self.dir, "x")
                for key, args in (("poster", ["--screenshot", x + ".png"]),
                                  ("text", ["--screenshot", x + ".txt"]),
                                  ("ans", ["--sauce", "--screenshot", x + ".ans"]),
                                  ("xb", ["--sauce", "--screenshot", x + ".xb"]),
                                  ("gif", ["--record", x + ".gif"])):
                    done = self.intro(source, *args)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    made = args[-1]
                    self.assertEqual(read(os.path.join(self.out, files[key])), read(made), key)
                    os.remove(made)
                listing = subprocess.run([harness.INTRO, "--list", "-C", source], cwd=self.dir,
                                         capture_output=True, env={}, check=True).stdout
                self.assertEqual(read(os.path.join(self.out, files["listing"])), listing)
                # The asciicast: the same events; its header has no time and no environment.
                done = self.intro(source, "--record", x + ".cast")
                self.assertEqual(done.returncode, 0, done.stderr)
                ours = read(os.path.join(self.out, files["cast"])).split(b"\n", 1)
                theirs = read(x + ".cast").split(b"\n", 1)
                os.remove(x + ".cast")
                self.assertEqual(ours[1], theirs[1])
                header = json.loads(ours[0])
                self.assertEqual(header["timestamp"], 0)
                self.assertEqual(header["env"], {})
                self.assertEqual({**json.loads(theirs[0]), "timestamp": 0}, header)
                if not os.path.isdir(os.path.join(self.dir, source)):
                    self.assertEqual(r["sha256"], hashlib.sha256(
                        read(os.path.join(self.dir, source))).hexdigest())
                thumbnail = read(os.path.join(self.out, files["thumbnail"]))
                self.assertEqual(thumbnail[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(int.from_bytes(thumbnail[16:20], "big"), 180)
                self.assertEqual(int.from_bytes(thumbnail[20:24], "big"), 100)

    def test_a_disk_that_does_not_play_says_why_in_the_intros_words(self):
        for source in self.collection.broken:
            if source == "shelf/linked":
                continue
            with self.subTest(source):
                r = self.record(source)
                self.assertEqual(r["status"], "failed")
                done = self.intro(source)
                self.assertNotEqual(done.returncode, 0)
                said = [line[len("intro: "):] for line in done.stderr.decode().splitlines()
                        if line.startswith("intro: ")]
                self.assertEqual(r["message"].split("\n"), said)
                page = read(os.path.join(self.out, r["files"]["page"]), "r")
                for line in said:
                    self.assertIn(line.replace("&", "&amp;").replace("'", "&#39;")
                                  .replace('"', "&quot;").replace("<", "&lt;")
                                  .replace(">", "&gt;"), page)
                shown = source.replace("\x1b", "\\x1B")
                self.assertIn(f"intro-gallery: {shown}: {said[0]}".encode(), self.first.stderr)
        linked = self.record("shelf/linked")
        self.assertEqual(linked["message"], "not played: R2.ASC in shelf/linked is a symbolic "
                         "link, and the gallery follows none")
        self.assertEqual(set(linked["files"]), {"page"})
        # The run-time error has both: the report line and the sentence after it.
        self.assertTrue(self.record("shelf/toolong")["message"].startswith("Error 9 "))
        self.assertEqual(len(self.record("shelf/toolong")["message"].split("\n")), 2)

    def test_the_exit_status_and_no_progress_into_a_pipe(self):
        self.assertEqual(self.first.returncode, 1, self.first.stderr)
        self.assertNotIn(b"\r", self.first.stderr)
        self.assertNotIn(b"\x1b", self.first.stderr)
        good = self.gallery("-o", "good", "shelf/nr1")
        self.assertEqual(good.returncode, 0, good.stderr)
        self.assertEqual(good.stderr, b"")
        for args, message in ((["shelf"], b"-o OUT is missing"),
                              (["-o", "x"], b"no SOURCE"),
                              (["-j", "0", "-o", "x", "shelf"], b"-j: 0 is no number"),
                              (["-o", "x", "no-such-shelf"], b"SOURCE no-such-shelf: No such"),
                              (["--site", "shelf", "-o", "x", "shelf"],
                               b"--site shelf: no built web edition")):
            with self.subTest(args):
                done = self.gallery(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertIn(b"usage: intro-gallery", done.stderr)

    def test_a_terminal_gets_the_progress_line(self):
        pid, master = harness.spawn([GALLERY, "-j", "2", "-o", os.path.join(self.dir, "tty"),
                                     os.path.join(self.dir, "shelf")])
        out, status, _ = harness.run(pid, master, timeout=120)
        self.assertEqual(os.waitstatus_to_exitcode(status), 1, out)
        total = len(self.manifest)
        self.assertIn(f"\r\x1b[K0/{total} disks".encode(), out)
        self.assertRegex(out, rb"\r\x1b\[K%d/%d disks, [0-9.]+ a second, 0 s left, [0-9]+ failed"
                         % (total, total))
        # The line is gone before the failures are listed.
        self.assertIn(b"\r\x1b[Kintro-gallery: ", out)

    def test_the_module_header_is_shown_and_a_module_too_large_to_inspect_is_said_so(self):
        page = read(os.path.join(self.out, self.record("shelf/nr1")["files"]["page"]), "r")
        self.assertIn("result: fit to start", page)
        big = os.path.join(self.dir, "big", "disk")
        os.makedirs(big)
        shutil.copy(ARTICLE, big)
        code = os.path.join(self.dir, "big", "code.sh")
        with open(code, "wb") as f:
            f.write(b"#!/bin/sh\n" + b"#" * (17 << 20) + b"\n")
        tool = os.path.join(os.path.dirname(harness.INTRO), "intro-module")
        subprocess.run([tool, "pack", "--code", code, "-o", os.path.join(big, "MAIN.TBC")],
                       check=True, capture_output=True)
        done = self.gallery("-o", "big-out", "big/disk")
        self.assertEqual(done.returncode, 0, done.stderr)
        r = json.loads(read(os.path.join(self.dir, "big-out", "manifest.json")))[0]
        page = read(os.path.join(self.dir, "big-out", r["files"]["page"]), "r")
        self.assertIn("MAIN.TBC is larger than the 16 MiB the gallery inspects", page)

    def test_names_from_disks_stay_text_and_folders_are_ours(self):
        index = read(os.path.join(self.out, "index.html"), "r")
        self.assertNotIn(MARKUP, index)
        if any(MARKUP in s for s in self.collection.played()):
            self.assertIn("&lt;img src=x onerror=alert(1)&gt;.zip", index)
        for name in os.listdir(os.path.join(self.out, "disks")):
            self.assertRegex(name, r"^([0-9a-f]{16}(-[0-9]+)?|unread-[0-9]+)$")

    def test_two_runs_into_fresh_folders_give_the_same_bytes(self):
        again = self.gallery("-j", "1", "-o", "fresh", "shelf")
        self.assertEqual(again.returncode, 1)
        self.assertEqual(tree(os.path.join(self.dir, "fresh")), tree(self.out))

    def test_a_rerun_makes_only_what_changed_and_removes_what_is_gone(self):
        shutil.copytree(self.collection.shelf, os.path.join(self.dir, "shelf2"), symlinks=True)
        made = self.gallery("-o", "rerun", "shelf2")
        self.assertEqual(made.returncode, 1)
        out = os.path.join(self.dir, "rerun")
        manifest = json.loads(read(os.path.join(out, "manifest.json")))
        folders = {r["source"]: os.path.dirname(r["files"]["page"]) for r in manifest}
        stamps = {s: os.stat(os.path.join(out, f, "record")).st_mtime_ns
                  for s, f in folders.items()}
        # Other caps are another making.
        capped = self.gallery("--disk-seconds", "30", "-o", "rerun", "shelf2")
        self.assertEqual(capped.returncode, 1)
        self.assertTrue(all(os.stat(os.path.join(out, f, "record")).st_mtime_ns != stamps[s]
                            for s, f in folders.items()))
        made = self.gallery("-o", "rerun", "shelf2")
        stamps = {s: os.stat(os.path.join(out, f, "record")).st_mtime_ns
                  for s, f in folders.items()}
        # One disk changes, one goes away; the rest stay as they were.
        with open(os.path.join(self.dir, "shelf2", "nr1", "R2.ASC"), "wb") as f:
            f.write(article_with("Narwalwoord"))
        shutil.rmtree(os.path.join(self.dir, "shelf2", "toolong"))
        again = self.gallery("-o", "rerun", "shelf2")
        self.assertEqual(again.returncode, 1 if len(self.collection.broken) > 1 else 0)
        manifest = json.loads(read(os.path.join(out, "manifest.json")))
        now = {r["source"]: os.path.dirname(r["files"]["page"]) for r in manifest}
        self.assertNotIn("shelf2/toolong", now)
        self.assertFalse(os.path.exists(os.path.join(out, folders["shelf2/toolong"])))
        self.assertNotEqual(now["shelf2/nr1"], folders["shelf2/nr1"])
        self.assertFalse(os.path.exists(os.path.join(out, folders["shelf2/nr1"])))
        self.assertIn("narwalwoord", read(os.path.join(out, "search.json"), "r"))
        for source, folder in now.items():
            if source == "shelf2/nr1":
                continue
            with self.subTest(source):
                self.assertEqual(folder, folders[source])
                self.assertEqual(os.stat(os.path.join(out, folder, "record")).st_mtime_ns,
                                 stamps[source], "made again")
        # Made again from nothing, the same bytes as the rerun's.
        fresh = self.gallery("-o", "rerun-fresh", "shelf2")
        self.assertEqual(fresh.returncode, again.returncode)
        self.assertEqual(tree(os.path.join(self.dir, "rerun-fresh")), tree(out))


if __name__ == "__main__":
    sys.exit(unittest.main())
