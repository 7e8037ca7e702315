"""The intro played from what archivists hold: a floppy image, a ZIP of the disk's files
(stored, deflated, Deflate64, and PKZIP 1's Shrink, Reduce and Implode), a ZIP of its
image (.imz), 7z, tar and ISO 9660, ImageDisk and TeleDisk images, all made here by the
real tools (mkfs.fat and mtools, zip, 7z, tar, genisoimage, jlha, dsktrans, Python's
zipfile; no free tool writes PKZIP 1's methods or advanced TeleDisk, so the tests' own
compressors do, through write_pkzip1_fixtures and teledisk_pack; RAR has no free tool
that writes it, so it is read but not tested here). Each plays the same screen and hands over the
same block as the directory; damaged and hostile ones end with their report and a
one-line reason, and nothing is written into them."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import skips  # noqa: E402
import skips  # noqa: E402

ARTICLE = os.path.join(harness.DISK, "R2.ASC")
PKZIP1_WRITER = os.path.abspath(os.environ.get("PKZIP1_WRITER", "build/tests/write_pkzip1_fixtures"))
# A main module that keeps the block it is handed in the directory it starts in.
MODULE_SCRIPT = "#!/bin/sh\nhead -c 18 <&3 > handover.bin\n"


def sh(*argv, cwd=None):
    subprocess.run(argv, cwd=cwd, check=True, capture_output=True,
                   env=dict(os.environ, MTOOLS_NO_VFAT="1"))


TELEDISK_PACK = os.environ.get("TELEDISK_PACK", "build/tests/teledisk_pack")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class DiskFixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.disk = harness.Disk(prefix="intro-disks-")
        cls.addClassCleanup(cls.disk.close)
        cls.tmp = cls.disk.dir
        cls.files = os.path.join(cls.tmp, "files")
        os.mkdir(cls.files)
        shutil.copy(ARTICLE, cls.files)
        script = os.path.join(cls.tmp, "module.sh")
        with open(script, "w") as f:
            f.write(MODULE_SCRIPT)
        sh(harness.TOOL, "pack", "--code", script, "-o", os.path.join(cls.files, "MAIN.TBC"))

    def path(self, name):
        return os.path.join(self.tmp, name)

    def image(self, name, kilobytes=1440, directory=None, label=None):
        skips.need_tools(self, "dosfstools", "mkfs.fat")
        skips.need_tools(self, "mtools", "mcopy", "mmd")
        path = self.path(name)
        if os.path.exists(path):
            os.unlink(path)
        sh("mkfs.fat", "-C", *(["-n", label] if label else []), path, str(kilobytes))
        target = "::/"
        if directory:
            sh("mmd", "-i", path, "::/" + directory)
            target = "::/" + directory + "/"
        sh("mcopy", "-i", path, os.path.join(self.files, "R2.ASC"),
           os.path.join(self.files, "MAIN.TBC"), target)
        return path

    def sector_image(self, raw, kind, comment=None):
        """`raw` as ImageDisk ("imd"), TeleDisk ("td0") or advanced TeleDisk ("td0a"),
        written by dsktrans (and packed by the tests' own LZHUF encoder)."""
        skips.need_tools(self, "libdsk-utils", "dsktrans")
        out = self.path(os.path.basename(raw) + "." + kind)
        argv = ["dsktrans", "-itype", "raw", "-otype", "imd" if kind == "imd" else "tele"]
        if comment:
            text = self.path("comment.txt")
            with open(text, "w") as f:
                f.write(comment)
            argv += ["-comment", "@" + text]
        sh(*argv, raw, out + ".normal")
        if kind == "td0a":
            sh(TELEDISK_PACK, out + ".normal", out)
        else:
            os.replace(out + ".normal", out)
        return out

    def play(self, disk, *extra, handover=True):
        """Runs the intro on `disk` from a fresh directory of the user's; returns the
        result, the screenshot and the block the module kept."""
        user = tempfile.mkdtemp(dir=self.tmp)
        result = harness.run_intro("--screenshot", "shot.bin", *extra, disk=disk,
                                   handover=handover, cwd=user)
        return result, self.kept(user, "shot.bin"), self.kept(user, "handover.bin"), user

    @staticmethod
    def kept(directory, name):
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()


class SameScreenTest(DiskFixture):
    def reference(self):
        user = tempfile.mkdtemp(dir=self.tmp)
        shot = os.path.join(user, "shot.bin")
        harness.run_intro("--screenshot", shot, disk=self.files, handover=True, cwd=user,
                          check=True)
        # From a directory the module starts there.
        with open(os.path.join(self.files, "handover.bin"), "rb") as f:
            block = f.read()
        os.unlink(os.path.join(self.files, "handover.bin"))
        with open(shot, "rb") as f:
            return f.read(), block

    def test_every_kind_of_disk_plays_the_directory_screen_and_block(self):
        screen, block = self.reference()
        self.assertEqual(len(block), 18)
        disks = {"image": self.image("issue.img"),
                 "image in a subdirectory": self.image("sub.img", 720, "KORMB7"),
                 "160K image": self.image("small.img", 160)}
        if skips.cases_need_tool(self, "libdsk-utils", "dsktrans"):
            for kind, what in (("imd", "ImageDisk"), ("td0", "TeleDisk"),
                               ("td0a", "advanced TeleDisk")):
                disks[what] = self.sector_image(disks["image"], kind)
        self.sector_images = {k: v for k, v in disks.items() if "Disk" in k}
        # A bad dump's first sector, all zeros: the size and the FAT's media byte tell.
        zeros = self.image("zeros.img")
        with open(zeros, "r+b") as f:
            f.write(bytes(512))
        disks["image whose first sector is zeros"] = zeros
        disks.update(self.zips(disks["image"]))
        if skips.cases_need_part(self, "ARCHIVES"):
            # Compressed whole, as a site serves an image: found by content, not ending.
            for compressor, ending in (("gzip", "gz"), ("xz", "xz")):
                packed = self.path(f"issue-{ending}.bin")
                with open(packed, "wb") as f:
                    subprocess.run([compressor, "-c", disks["image"]], stdout=f, check=True)
                disks[f"{compressor}-compressed image"] = packed
            disks.update(self.archives())
        # The endings say nothing: the content does.
        renamed = self.path("issue.dat")
        shutil.copy(disks["image"], renamed)
        disks["image without its ending"] = renamed
        for what, disk in disks.items():
            with self.subTest(what):
                file = disk.split(":/")[0]
                before = digest(file)
                result, shot, kept, user = self.play(disk)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(shot, screen, "the same screen")
                self.assertEqual(kept, block, "the same hand-over block")
                # Relative names went where the user stands, so nothing is told.
                self.assertNotIn(b"written to", result.stderr)
                self.assertEqual(digest(file), before, "the disk is never written")

    def pkzip1(self, name, variant, *files):
        """A ZIP of `files` compressed by the tests' own compressor of one PKZIP 1 way."""
        sh(PKZIP1_WRITER, "--zip", self.path(name), variant, *files)
        return self.path(name)

    def zips(self, image):
        """The disk's files in a ZIP of every method, by every writer that is there, and its
        image in a ZIP: read by the intro's own ZIP reading, libarchive or not."""
        files = [os.path.join(self.files, n) for n in ("R2.ASC", "MAIN.TBC")]
        disks = {f"{v} ZIP": self.pkzip1(f"{v}.zip", v, *files)
                 for v in ("shrunk", "reduced-1", "reduced-4", "imploded-4k-2", "imploded-8k-3")}
        disks["imploded .imz"] = self.pkzip1("imploded.imz", "imploded-8k-3", image)
        with zipfile.ZipFile(self.path("stored.zip"), "w", zipfile.ZIP_STORED) as z:
            for name in ("R2.ASC", "MAIN.TBC"):
                z.write(os.path.join(self.files, name), name)
        disks["stored ZIP"] = self.path("stored.zip")
        if skips.cases_need_tool(self, "zip", "zip"):
            sh("zip", "-q", "-X", self.path("issue.zip"), "R2.ASC", "MAIN.TBC", cwd=self.files)
            disks["zip"] = self.path("issue.zip")
            sh("zip", "-q", "-X", "-j", self.path("issue.imz"), image)
            disks["imz"] = self.path("issue.imz")
        with zipfile.ZipFile(self.path("bbs.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("FILE_ID.DIZ", b"\xc9\xcd Issue 7 \xcd\xbb\r\n")
            z.writestr("ISSUE7.NFO", b"\x1b[1mIssue 7\x1b[0m\r\n\x1a")
            z.write(image, "ISSUE7.IMG")
        disks["zip of an image, FILE_ID.DIZ and an .NFO"] = self.path("bbs.zip")
        if "TeleDisk" in self.sector_images:
            with zipfile.ZipFile(self.path("set.zip"), "w", zipfile.ZIP_DEFLATED) as z:
                z.write(self.image("other.img", 720), "SET/DISK1.IMG")
                z.write(self.sector_images["advanced TeleDisk"], "SET/DISK2.TD0")
            disks["the second of a set"] = self.path("set.zip") + ":/set/disk2.td0"
        with zipfile.ZipFile(self.path("python.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            for name in ("R2.ASC", "MAIN.TBC"):
                z.write(os.path.join(self.files, name), "KORMB7/" + name.lower())
        disks["python zipfile, lower-case names in a folder"] = self.path("python.zip")
        if skips.cases_need_tool(self, "p7zip-full", "7z"):
            sh("7z", "a", "-tzip", "-mm=Deflate64", "-bd", "-y", self.path("deflate64.zip"),
               "R2.ASC", "MAIN.TBC", cwd=self.files)
            disks["Deflate64 ZIP by 7z"] = self.path("deflate64.zip")
        return disks

    def archives(self):
        """The disk's files in every other kind of archive whose tool is there."""
        disks = {}
        if skips.cases_need_tool(self, "p7zip-full", "7z"):
            sh("7z", "a", "-bd", "-y", self.path("issue.7z"), "R2.ASC", "MAIN.TBC", cwd=self.files)
            disks["7z"] = self.path("issue.7z")
        sh("tar", "-czf", self.path("issue.tar.gz"), "R2.ASC", "MAIN.TBC", cwd=self.files)
        disks["tar.gz"] = self.path("issue.tar.gz")
        if skips.cases_need_tool(self, "jlha-utils", "jlha"):
            sh("jlha", "a", self.path("issue.lzh"), "R2.ASC", "MAIN.TBC", cwd=self.files)
            disks["LHA"] = self.path("issue.lzh")
        if skips.cases_need_tool(self, "genisoimage", "genisoimage"):
            sh("genisoimage", "-quiet", "-o", self.path("issue.iso"), self.files)
            disks["ISO 9660"] = self.path("issue.iso")
        return disks

    def test_a_build_without_libarchive_refuses_archives_with_the_reason(self):
        if skips.has_part("ARCHIVES"):
            self.skipTest("this build reads archives")
        # A ZIP needs no libarchive; a tar does.
        with tarfile.open(self.path("plain.tar"), "w") as t:
            t.add(ARTICLE, "R2.ASC")
        result, shot, kept, _ = self.play(self.path("plain.tar"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"built without libarchive (Debian: libarchive-dev)", result.stderr)
        self.assertIn(b"unpack it and give -C the directory", result.stderr)
        self.assertIsNone(kept, "no main module started")

    def test_several_directories_holding_the_article_are_a_usage_error(self):
        path = self.image("two.img", 1440, "A")
        sh("mmd", "-i", path, "::/B")
        sh("mcopy", "-i", path, ARTICLE, "::/B/")
        result, _, _, _ = self.play(path)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"holds R2.ASC in 2 directories (/A, /B); name one, as in -C", result.stderr)
        result, shot, kept, _ = self.play(path + ":/a")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(kept), 18)

    def test_an_article_with_lf_line_ends_on_an_image_is_advised_on(self):
        # The advice reads the article on the disk, not in the directory the user stands in.
        path = self.image("lf.img")
        with open(ARTICLE, "rb") as f:
            lf = self.path("lf-R2.ASC")
            with open(lf, "wb") as out:
                out.write(f.read().replace(b"\r\n", b"\n"))
        sh("mcopy", "-o", "-i", path, lf, "::/R2.ASC")
        result, _, _, _ = self.play(path, handover=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"intro: R2.ASC in " + path.encode() + b": LF line ends", result.stderr)


class ListTest(DiskFixture):
    def test_list_tells_kind_label_digest_and_files(self):
        path = self.image("list.img", 1440, "KORMB7", label="KORMB7")
        result = subprocess.run([harness.INTRO, "--list", "-C", path], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout
        self.assertIn("kind:      FAT12 1.44M, BPB as found", out)
        self.assertIn("label:     KORMB7", out)
        if skips.cases_need_part(self, "SHA256"):
            self.assertIn("sha256:    " + digest(path), out)
        else:
            self.assertIn("sha256:    not computed: this intro was built without nettle", out)
        self.assertIn("magazine:  /KORMB7", out)
        size = os.path.getsize(ARTICLE)
        self.assertRegex(out, rf"\n +{size}  \d{{4}}-\d\d-\d\d \d\d:\d\d:\d\d  /KORMB7/R2.ASC\n")

    def test_list_names_each_zip_members_method(self):
        files = [os.path.join(self.files, n) for n in ("R2.ASC", "MAIN.TBC")]
        for variant, method in (("shrunk", "shrunk"), ("reduced-3", "reduced (factor 3)"),
                                ("imploded-8k-3", "imploded (8K, 3 trees)"),
                                ("imploded-4k-2", "imploded (4K, 2 trees)")):
            with self.subTest(variant):
                path = self.path(variant + ".zip")
                sh(PKZIP1_WRITER, "--zip", path, variant, *files)
                result = subprocess.run([harness.INTRO, "--list", "-C", path],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("kind:      ZIP\n", result.stdout)
                self.assertRegex(result.stdout, rf"  /R2\.ASC  {re.escape(method)}\n")
                self.assertRegex(result.stdout, rf"  /MAIN\.TBC  {re.escape(method)}\n")
        with zipfile.ZipFile(self.path("two.zip"), "w") as z:
            z.write(ARTICLE, "R2.ASC", zipfile.ZIP_STORED)
            z.writestr("LONG.TXT", b"x" * 5000, zipfile.ZIP_DEFLATED)
        result = subprocess.run([harness.INTRO, "--list", "-C", self.path("two.zip")],
                                capture_output=True, text=True, timeout=60)
        self.assertIn("  /R2.ASC  stored\n", result.stdout)
        self.assertIn("  /LONG.TXT  deflated\n", result.stdout)

    def test_the_earliest_disks_without_a_bpb_are_read_by_their_size(self):
        path = self.image("nobpb.img", 360)
        with open(path, "r+b") as f:
            f.seek(11)
            f.write(bytes(51))
        result = subprocess.run([harness.INTRO, "--list", "-C", path], capture_output=True,
                                text=True, timeout=60)
        self.assertIn("FAT12 360K, BPB missing or wrong: geometry taken from the size", result.stdout)
        played, shot, kept, _ = self.play(path)
        self.assertEqual(played.returncode, 0, played.stderr)
        self.assertEqual(len(kept), 18)


    def listed(self, disk):
        result = subprocess.run([harness.INTRO, "--list", "-C", disk], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_list_tells_a_sector_images_kind_comment_and_condition(self):
        raw = self.image("comment.img")
        imd = self.sector_image(raw, "imd", comment="Issue 7, side A\r\nDumped in 1994")
        out = self.listed(imd)
        self.assertIn("kind:      ImageDisk 1.44M: FAT12 1.44M, BPB as found\n", out)
        self.assertIn("comment:   Issue 7, side A\n           Dumped in 1994\n", out)
        self.assertNotIn("condition:", out)
        td0 = self.sector_image(raw, "td0a")
        self.assertIn("kind:      TeleDisk advanced 1.44M: FAT12 1.44M, BPB as found\n",
                      self.listed(td0))

    def test_list_says_what_is_wrong_or_undecided_about_a_disk(self):
        cut = self.image("cut.img")
        with open(cut, "r+b") as f:
            f.truncate(1474560 - 4096)
        self.assertIn("condition: the image is cut short: 1470464 bytes where its geometry "
                      "needs 1474560\n", self.listed(cut))
        long = self.image("long.img", 720)
        with open(long, "ab") as f:
            f.write(bytes(512))
        self.assertIn("condition: the image is longer than its volume: 737792 bytes where its "
                      "geometry needs 737280\n", self.listed(long))
        two = self.image("two.img", 1440, "A")
        sh("mmd", "-i", two, "::/B")
        sh("mcopy", "-i", two, ARTICLE, "::/B/")
        out = self.listed(two)
        self.assertIn("magazine:  none chosen: R2.ASC in 2 directories (/A, /B); name one, as "
                      f"in -C {two}:/A\n", out)
        self.assertIn("/A/R2.ASC\n", out)
        self.assertIn("/B/R2.ASC\n", out)
        empty = self.path("empty.img")
        sh("mkfs.fat", "-C", empty, "720")
        self.assertIn("magazine:  none: no R2.ASC on the disk\n", self.listed(empty))

    def test_list_names_an_archives_compressor_and_an_iso_volumes_identifier(self):
        skips.need_part(self, "ARCHIVES")
        sh("tar", "-czf", self.path("issue.tar.gz"), "R2.ASC", cwd=self.files)
        self.assertIn("kind:      tar (gzip)\n", self.listed(self.path("issue.tar.gz")))
        skips.need_tools(self, "genisoimage", "genisoimage")
        sh("genisoimage", "-quiet", "-V", "ISSUE7", "-o", self.path("label.iso"), self.files)
        out = self.listed(self.path("label.iso"))
        self.assertIn("kind:      ISO 9660\nlabel:     ISSUE7\n", out)

    def test_a_mistyped_disk_does_not_exist(self):
        missing = self.path("nosuch.img")
        result = subprocess.run([harness.INTRO, "--list", "-C", missing], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"intro: cannot play {missing}: it does not exist\n")

    def test_a_set_of_images_is_listed_with_each_digest_and_one_is_named_to_play(self):
        skips.need_part(self, "ARCHIVES")
        first, second = self.image("one.img", 720), self.image("two.img", 1440, "KORMB7")
        path = self.path("set.zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            z.write(first, "DISK1.IMG")
            z.write(second, "DISK2.IMG")
        out = self.listed(path)
        if skips.cases_need_part(self, "SHA256"):
            self.assertIn("sha256:    " + digest(path) + "\n", out)
        self.assertIn("images:\n  /DISK1.IMG  FAT12 720K, BPB as found, in ZIP\n    sha256: " +
                      digest(first) + "\n  /DISK2.IMG  FAT12 1.44M, BPB as found, in ZIP\n"
                      "    sha256: " + digest(second) + "\n", out)
        result, _, kept, _ = self.play(path)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"holds 2 disk images and no R2.ASC (/DISK1.IMG, /DISK2.IMG); name one, "
                      b"as in -C " + path.encode() + b":/DISK1.IMG", result.stderr)
        self.assertIsNone(kept)
        for chosen in (":/DISK2.IMG", ":/disk2.img:/KORMB7"):
            with self.subTest(chosen):
                result, _, kept, _ = self.play(path + chosen)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(len(kept), 18)
        self.assertIn("kind:      FAT12 1.44M, BPB as found, in ZIP\n",
                      self.listed(path + ":/DISK2.IMG"))

    def test_an_image_of_a_set_whose_name_is_no_text_is_named_as_the_advice_prints_it(self):
        skips.need_part(self, "ARCHIVES")
        path = self.path("accents.zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            z.write(self.image("one.img", 720), "DISK1.IMG")
            z.write(self.image("two.img", 1440, "KORMB7"), "DISK\u00e9.IMG")
        result, _, _, _ = self.play(path)
        self.assertEqual(result.returncode, 2)
        printed = b"/DISK\\xC3\\xA9.IMG"
        self.assertIn(b"(/DISK1.IMG, " + printed + b")", result.stderr)
        result, _, kept, _ = self.play(path + ":" + printed.decode())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(kept), 18)


class BadDiskTest(DiskFixture):
    """Each ends promptly with exit 1 (the report line first where the intro raises one),
    one line of reason, and no screenshot of a half-read article."""

    def zip_of(self, name, members, method=zipfile.ZIP_DEFLATED):
        path = self.path(name)
        with zipfile.ZipFile(path, "w", method) as z:
            for arcname, data in members:
                z.writestr(arcname, data)
        return path

    def article(self):
        with open(ARTICLE, "rb") as f:
            return f.read()

    def damaged_cases(self):
        cases = []
        # An image cut short inside R2.ASC's second cluster.
        cut = self.image("cut.img")
        with open(cut, "r+b") as f:
            f.truncate(33 * 512 + 600)
        cases.append(("cut image", cut, b"Error 72  at pgm-ctr", b"cut short"))
        # R2.ASC's chain looping back on its first cluster (the FAT's cluster 2 entry).
        loop = self.image("loop.img")
        with open(loop, "r+b") as f:
            for fat in (512, 512 + 9 * 512):
                f.seek(fat + 3)
                f.write(bytes([0x02, 0xF0]))
        cases.append(("looping chain", loop, b"Error 72  at pgm-ctr", b"loops back to cluster 2"))
        # The directory to name is one on the image.
        bare = self.path("bare.img")
        sh("mkfs.fat", "-C", bare, "720")
        cases.append(("no article", bare, b"Error 53  at pgm-ctr",
                      b"was not found in " + bare.encode() + b"; run the intro in the magazine's "
                      b"directory or give -C " + bare.encode() + b":/DIR"))
        cases.append(("climbing name", self.zip_of("climb.zip", [("../R2.ASC", self.article())]),
                      None, b"names a place outside the archive"))
        drive = self.zip_of("drive.zip", [("C:\\R2.ASC", self.article())])
        cases.append(("drive letter", drive, None, b"names a place outside the archive"))
        many = self.zip_of("many.zip", [(f"F{i}", b"") for i in range(65537)])
        cases.append(("more members than any disk", many, None, b"more than 65536 members"))
        cases.append(("duplicate", self.zip_of("dup.zip", [("R2.ASC", b"a\r\n"), ("r2.asc", b"b\r\n")]),
                      None, b"two members named"))
        # A stored member relabelled: as LZMA (method 14), which the intro does not read,
        # and as PKZIP 1's Implode, whose decoder meets bytes that are no imploded stream.
        for method, report, reason in (
                (14, b"Error 75  at pgm-ctr",
                 b"relabelled-14.zip: it is stored with method 14 (LZMA), which the "
                 b"intro does not read"),
                (6, b"Error 72  at pgm-ctr", b"relabelled-6.zip: imploded data: ")):
            relabelled = self.zip_of(f"relabelled-{method}.zip", [("R2.ASC", self.article())],
                                     zipfile.ZIP_STORED)
            data = bytearray(self.kept(self.tmp, f"relabelled-{method}.zip"))
            data[8] = method
            data[data.rfind(b"PK\x01\x02") + 10] = method
            with open(relabelled, "wb") as f:
                f.write(bytes(data))
            cases.append((f"method {method}", relabelled, report, reason))
        damaged = self.zip_of("damaged.zip", [("R2.ASC", self.article() * 4)])
        data = bytearray(self.kept(self.tmp, "damaged.zip"))
        data[60] ^= 0xFF
        with open(damaged, "wb") as f:
            f.write(bytes(data))
        cases.append(("damaged deflate", damaged, b"Error 72  at pgm-ctr",
                      b"damaged.zip: deflated data: "))
        if skips.cases_need_tool(self, "zip", "zip"):
            sh("zip", "-q", "-P", "secret", self.path("secret.zip"), "R2.ASC", "MAIN.TBC", cwd=self.files)
            cases.append(("encrypted", self.path("secret.zip"), b"Error 75  at pgm-ctr",
                          b"it is encrypted, and the intro asks for no password; unpack the "
                          b"archive with its password"))
        if not skips.cases_need_part(self, "ARCHIVES"):
            return cases
        absolute = self.path("absolute.tar")
        with tarfile.open(absolute, "w") as t:
            info = tarfile.TarInfo("/R2.ASC")
            info.size = len(self.article())
            with open(ARTICLE, "rb") as f:
                t.addfile(info, f)
        cases.append(("absolute name", absolute, None, b"names a place outside the archive"))
        link = self.path("link.tar")
        with tarfile.open(link, "w") as t:
            info = tarfile.TarInfo("R2.ASC")
            info.type = tarfile.SYMTYPE
            info.linkname = "/etc/passwd"
            t.addfile(info)
        cases.append(("symbolic link", link, b"Error 75  at pgm-ctr", b"a link to another member"))
        if skips.cases_need_tool(self, "p7zip-full", "7z"):
            # A sound 7z whose list of members is encrypted is no damaged one.
            sh("7z", "a", "-bd", "-y", "-mhe=on", "-pSECRET", self.path("secret.7z"),
               "R2.ASC", "MAIN.TBC", cwd=self.files)
            cases.append(("7z with encrypted headers", self.path("secret.7z"), None,
                          b"cannot play " + self.path("secret.7z").encode() +
                          b": its list of members is encrypted, and the intro asks for no "
                          b"password; unpack the archive with its password"))
        garbage = self.path("garbage.bin")
        with open(garbage, "wb") as f:
            f.write(bytes(range(256)) * 20)
        cases.append(("neither", garbage, None, b"no directory, archive or disk image"))
        return cases

    def test_a_sector_the_image_marks_bad_under_the_article_is_a_read_fault(self):
        raw = self.image("bad.img")
        imd = bytearray(self.kept(self.tmp, os.path.basename(self.sector_image(raw, "imd"))))
        # R2.ASC's first cluster is the first of the data area: sector 16 of cylinder 0,
        # head 1. Its record's type (1 data, 2 one byte repeated) becomes "with a data
        # error" (5, 6).
        at = imd.index(0x1A) + 1
        while at < len(imd):
            cylinder, head, count, size = imd[at + 1], imd[at + 2], imd[at + 3], imd[at + 4]
            numbers = imd[at + 5:at + 5 + count]
            at += 5 + count * (1 + bool(head & 0x80) + bool(head & 0x40))
            for number in numbers:
                kind = imd[at]
                if (cylinder, head & 0x3F, number) == (0, 1, 16):
                    imd[at] = kind + 4
                at += 1 + (128 << size if kind in (1, 3, 5, 7) else 1 if kind else 0)
        path = self.path("bad.imd")
        with open(path, "wb") as f:
            f.write(bytes(imd))
        result, shot, kept, _ = self.play(path)
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.splitlines()
        self.assertIn(b"Error 72  at pgm-ctr", lines[-2])
        self.assertEqual(lines[-1], b"intro: R2.ASC in " + path.encode() + b": the image marks "
                         b"sector 16 of cylinder 0, head 1 as read with a data error (a bad CRC)")
        self.assertIsNone(kept)
        self.assertIn("condition: missing or marked bad: 1 of its 2880 sectors\n",
                      subprocess.run([harness.INTRO, "--list", "-C", path], capture_output=True,
                                     text=True).stdout)

    def test_damaged_and_hostile_disks_end_with_their_reason(self):
        for what, disk, report, reason in self.damaged_cases():
            with self.subTest(what):
                before = digest(disk)
                result, shot, kept, _ = self.play(disk)
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                if report:
                    self.assertIn(report, lines[-2])
                    self.assertIn(reason, lines[-1])
                else:
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn(reason, lines[0])
                    self.assertIsNone(shot, "refused before anything is drawn")
                self.assertIsNone(kept, "no main module started")
                self.assertEqual(digest(disk), before)

    def test_a_member_that_expands_to_gigabytes_is_read_no_further_than_needed(self):
        # 1 GiB of one byte, deflated by zlib into about a megabyte. A ZIP's member is
        # decoded whole when it is opened, so one larger than any floppy is refused in
        # words before a byte of it is decoded.
        path = self.path("bomb.zip")
        block = b"x" * (1 << 20)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            with z.open("R2.ASC", "w", force_zip64=True) as member:
                for _ in range(1024):
                    member.write(block)
        start = time.monotonic()
        result, _, _, _ = self.play(path)
        self.assertLess(time.monotonic() - start, 20)
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.splitlines()
        self.assertIn(b"Error 75  at pgm-ctr", lines[-2])
        self.assertIn(b"R2.ASC in " + path.encode() + b": it declares 1073741824 bytes, more "
                      b"than the 4194304 the intro unpacks of a member", lines[-1])
        # libarchive streams a member: 21 lines of 255 bytes are read, the 21st does not
        # fit: error 9.
        skips.need_part(self, "ARCHIVES")
        streamed = self.path("bomb.tar.gz")
        with tarfile.open(streamed, "w:gz", compresslevel=1) as t:
            info = tarfile.TarInfo("R2.ASC")
            info.size = 1 << 30

            class Repeated:
                def read(self, n):
                    return block[:n] if n <= len(block) else block * (n // len(block)) + block[:n % len(block)]
            t.addfile(info, Repeated())
        start = time.monotonic()
        result, _, _, _ = self.play(streamed)
        self.assertLess(time.monotonic() - start, 20)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"Error 9  at pgm-ctr", result.stderr)


if __name__ == "__main__":
    sys.exit(unittest.main())
