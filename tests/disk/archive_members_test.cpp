// The rules of an archive as a disk, on tables of members as any reader hands them over:
// the names refused and implied, what a member that cannot be read tells, and the archive
// of one image played as that image.
#include "disk/archive_members.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "disk/sha256.h"
#include "disk_fixtures.h"
#include "support/skips.h"

namespace intro {
namespace {

using testing::haveTool;
using testing::ImageRecipe;
using testing::makeImage;
using testing::readBytes;
using testing::TempDir;

// Bytes held by the test; a read past `failAt` fails as the reader's data error.
class HeldFile final : public InputFile {
 public:
  HeldFile(std::vector<std::uint8_t> bytes, std::size_t failAt, MemberFault fault)
      : bytes_(std::move(bytes)), failAt_(failAt), fault_(std::move(fault)) {}
  ReadResult read(std::span<std::uint8_t> into) override {
    // The reason in words goes to the callback and the code into the result; openOn later finds
    // the first through faultLine and the second in failure.
    if (at_ >= failAt_) {
      fault_("it cannot be decompressed (bad block); the archive is damaged");
      return {0, IoFailure::critical(critical::kDataError)};
    }
    // Stops short at failAt_, so the bytes before it still arrive: ten bytes with failAt 9, read 7
    // at a time, give 7, then 2, then the failure. With the default SIZE_MAX that limit is out of
    // reach, and at the end n is 0 without a failure, which means end of file.
    const std::size_t n = std::min({into.size(), bytes_.size() - at_, failAt_ - at_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
    at_ += n;
    return {n, {}};
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::size_t failAt_;
  MemberFault fault_;
};

ArchiveMember file(std::string name, std::vector<std::uint8_t> bytes = {},
                   std::size_t failAt = SIZE_MAX) {
  ArchiveMember m;
  m.name = std::move(name);
  m.size = bytes.size();
  // The member keeps its own copy of the bytes, and each open makes a HeldFile that starts at byte
  // 0, so a member can be opened more than once.
  m.open = [bytes, failAt](const MemberFault& fault) -> FileSystem::OpenResult {
    return {std::make_unique<HeldFile>(bytes, failAt, fault), {}};
  };
  return m;
}

ArchiveMember file(std::string name, std::string_view text, std::size_t failAt = SIZE_MAX) {
  return file(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()), failAt);
}

ArchiveMember directory(std::string name, DosStamp stamp = {}) {
  ArchiveMember m;
  m.name = std::move(name);
  m.kind = ArchiveMember::Kind::directory;
  m.stamp = stamp;
  return m;
}

// The archive's contents, or why it is refused, as one text: every entry's path (a
// directory's with "/") and problem, or "refused: why".
std::string outcome(std::vector<ArchiveMember> members) {
  ArchiveMembers archive;
  for (ArchiveMember& m : members) {
    if (Result<void> added = archive.add(std::move(m)); !added) {
      return "refused: " + added.failure().what;
    }
  }
  // Both add and contents can refuse; either way the text starts with "refused: ", so the tables
  // need not know which step said no. The archive is handed over by move and is not used after
  // this.
  Result<DiskContents> contents = std::move(archive).contents("ZIP");
  if (!contents) return "refused: " + contents.failure().what;
  std::string text = contents->summary.kind + ":";
  for (const DiskEntry& e : contents->summary.entries) {
    text += " " + e.path() + (e.isDirectory ? "/" : "");
    // A problem does not drop the entry: it stays listed, with the reason in brackets.
    if (!e.problem.empty()) text += " (" + e.problem + ")";
  }
  return text;
}

// Backslashes count as slashes, and a leading "./" vanishes. A directory that no member has named
// yet is entered just before the first member inside it, and later members join it whatever their
// case: A/B/C.TXT brings in A/ and A/B/, so a/b/D.TXT becomes A/B/D.TXT and A/ is not listed
// twice. Two members of one name, unless both are directories, refuse the whole archive, and so
// does a name that points outside it.
TEST(ArchiveMembers, NamesAreTakenImpliedOrRefusedByOneRule) {
  const auto link = [] {
    ArchiveMember m = file("LINK");
    m.kind = ArchiveMember::Kind::link;
    return m;
  };
  const auto device = [] {
    ArchiveMember m = file("DEV");
    m.kind = ArchiveMember::Kind::device;
    return m;
  };
  const auto encrypted = [] {
    ArchiveMember m = file("SECRET.TXT");
    m.problem = "it is encrypted";
    return m;
  };
  const std::string two = "refused: it holds two members named ";
  const std::string dos = " (ignoring case), and a DOS disk holds one";
  const std::string outside = " names a place outside the archive";
  const std::pair<std::vector<ArchiveMember>, std::string> cases[] = {
      {{file("R2.ASC"), file("KORMB7/MAIN.TBC")}, "ZIP: R2.ASC KORMB7/ KORMB7/MAIN.TBC"},
      {{file("A/B/C.TXT"), directory("A/"), file("a/b/D.TXT")}, "ZIP: A/ A/B/ A/B/C.TXT A/B/D.TXT"},
      {{file("A\\B.TXT")}, "ZIP: A/ A/B.TXT"},
      {{directory("./"), file("./R2.ASC")}, "ZIP: R2.ASC"},
      {{file("r2.asc"), file("R2.ASC")}, two + "R2.ASC" + dos},
      {{file("A"), file("A/B")}, two + "A" + dos},
      {{file("A/B"), file("a")}, two + "a" + dos},
      {{file("A"), directory("A/")}, two + "A" + dos},
      {{file("../R2.ASC")}, "refused: its member ../R2.ASC" + outside},
      {{file("/etc/R2.ASC")}, "refused: its member /etc/R2.ASC" + outside},
      {{file("C:R2.ASC")}, "refused: its member C:R2.ASC" + outside},
      {{file("A/../../R2.ASC")}, "refused: its member A/../../R2.ASC" + outside},
      {{file("\x1b[2J")}, "ZIP: \x1b[2J"},
      {{link(), device(), encrypted()},
       "ZIP: LINK (it is a link to another member, which a DOS disk cannot hold) DEV (it is no "
       "ordinary file) SECRET.TXT (it is encrypted)"},
  };
  for (const auto& [members, expected] : cases) {
    std::string names;
    for (const ArchiveMember& m : members) names += m.name + " ";
    EXPECT_EQ(outcome(members), expected) << names;
  }
}

TEST(ArchiveMembers, AnArchiveOfMoreMembersThanAnyDiskIsRefused) {
  ArchiveMembers archive;
  // The names differ, so that the limit alone can refuse the extra member; add does so at once,
  // before contents is asked.
  for (std::size_t i = 0; i < kMaxArchiveMembers; ++i) {
    ASSERT_TRUE(archive.add(file("F" + std::to_string(i)))) << i;
  }
  const Result<void> one = archive.add(file("ONE.MORE"));
  ASSERT_FALSE(one);
  EXPECT_EQ(one.failure().what, "it holds more than 65536 members, more than any disk");
}

TEST(ArchiveMembers, ADirectorysOwnEntryGivesItsDateWhereverItComes) {
  const DosStamp stamp{0x1A91, 0x6000};
  // When the file comes first, it alone implies KORMB7; the later entry, here in lower case, then
  // brings the stamp, but the first spelling stays. Two entries in all show that the directory was
  // not entered twice.
  for (const bool first : {true, false}) {
    ArchiveMembers archive;
    if (first) {
      ASSERT_TRUE(archive.add(directory("KORMB7/", stamp)));
    }
    ASSERT_TRUE(archive.add(file("KORMB7/R2.ASC")));
    if (!first) {
      ASSERT_TRUE(archive.add(directory("kormb7/", stamp)));
    }
    Result<DiskContents> contents = std::move(archive).contents("tar");
    ASSERT_TRUE(contents);
    const DiskEntry& dir = contents->summary.entries.front();
    EXPECT_EQ(dir.path(), "KORMB7");
    EXPECT_EQ(dir.stamp.date, stamp.date) << (first ? "before" : "after") << " its members";
    EXPECT_EQ(contents->summary.entries.size(), 2u);
  }
}

// The members played from `directory`: what opening `name` gives, and the fault line.
struct Opened {
  IoFailure failure;
  std::string bytes;
  std::string fault;
};

Opened openOn(std::vector<ArchiveMember> members, const std::string& name) {
  ArchiveMembers archive;
  for (ArchiveMember& m : members) EXPECT_TRUE(archive.add(std::move(m)));
  Result<DiskContents> contents = std::move(archive).contents("ZIP");
  EXPECT_TRUE(contents);
  Result<PlayedDisk> disk = playDisk(std::move(*contents), "issue.zip", std::nullopt);
  EXPECT_TRUE(disk);
  Opened opened;
  FileSystem::OpenResult r = disk->files->openForReading(name);
  opened.failure = r.failure;
  if (r.file) {
    std::uint8_t chunk[7];
    for (;;) {
      const InputFile::ReadResult read = r.file->read(chunk);
      // Overwrites the result of opening, so a member that opens but breaks off later shows the
      // read's failure, and one read to its end shows none.
      opened.failure = read.failure;
      if (read.failure || read.bytes == 0) break;
      opened.bytes.append(chunk, chunk + read.bytes);
    }
  }
  // Asked for after the reading, since a fault such as a bad block turns up during a read.
  opened.fault = faultLine(*disk);
  return opened;
}

TEST(ArchiveMembers, MembersOpenByTheirDosNameOrSayWhyNot) {
  const auto members = [] {
    ArchiveMember secret = file("KORMB7/SECRET.TXT");
    secret.problem = "it is encrypted, and the intro asks for no password";
    return std::vector<ArchiveMember>{file("KORMB7/r2.asc", "Hello"), directory("KORMB7/SUB/"),
                                      secret, file("KORMB7/BROKEN.TXT", "abcdefghij", 9)};
  };
  const Opened article = openOn(members(), "R2.ASC");
  EXPECT_FALSE(article.failure);
  EXPECT_EQ(article.bytes, "Hello") << "played from the directory that holds it, any case";
  EXPECT_EQ(article.fault, "");

  const Opened missing = openOn(members(), "MAIN.TBC");
  EXPECT_EQ(missing.failure.kind, IoFailure::Kind::os);
  EXPECT_EQ(missing.failure.code, dos::kFileNotFound);
  EXPECT_EQ(openOn(members(), "SUB/../R2.ASC").failure.code, dos::kFileNotFound)
      << "a name is one name, never a path";

  // Opening a directory is denied with the same code as an encrypted member, but it leaves no
  // fault line: nothing is wrong with the archive there.
  const Opened sub = openOn(members(), "sub");
  EXPECT_EQ(sub.failure.code, dos::kAccessDenied);
  EXPECT_EQ(sub.fault, "");

  const Opened secret = openOn(members(), "secret.txt");
  EXPECT_EQ(secret.failure.kind, IoFailure::Kind::os);
  EXPECT_EQ(secret.failure.code, dos::kAccessDenied);
  EXPECT_EQ(secret.fault,
            "SECRET.TXT in issue.zip:/KORMB7: it is encrypted, and the intro asks for no password");

  // A critical failure, not an os one as for the refused opens: the open went well, and the error
  // came while reading, after nine good bytes.
  const Opened broken = openOn(members(), "BROKEN.TXT");
  EXPECT_EQ(broken.failure.kind, IoFailure::Kind::critical);
  EXPECT_EQ(broken.failure.code, critical::kDataError);
  EXPECT_EQ(broken.bytes, "abcdefghi");
  EXPECT_EQ(broken.fault,
            "BROKEN.TXT in issue.zip:/KORMB7: it cannot be decompressed (bad block); the archive "
            "is damaged");
}

TEST(ArchiveMembers, AnArchiveOfOneImageIsPlayedAsThatImage) {
  INTRO_NEED_TOOLS("dosfstools", "mkfs.fat");
  INTRO_NEED_TOOLS("mtools", "mcopy");
  TempDir dir;
  std::ofstream(dir.path / "R2.ASC") << "Hello\r\n";
  const std::filesystem::path made =
      makeImage(dir, "disk.img",
                ImageRecipe{720, "", {"::/KORMB7"}, {{dir.path / "R2.ASC", "::/KORMB7/R2.ASC"}}});
  ASSERT_FALSE(made.empty());
  // The cases below use these bytes whole, enlarged, or broken off by a failure at byte 1000,
  // which lies past the first 512-byte sector and well before the end of a 720K image.
  const std::vector<std::uint8_t> image = readBytes(made);

  // The directory around the image does not count as a second member, and what comes out is the
  // image's own contents: DISK/ISSUE.IMG is gone from the list, and the kind names both layers.
  EXPECT_EQ(outcome({directory("DISK/"), file("DISK/ISSUE.IMG", image)}),
            "FAT12 720K, BPB as found, in ZIP: KORMB7/ KORMB7/R2.ASC");
  // Not one image: an article beside it, a second file, a file no floppy is, no FAT volume.
  EXPECT_EQ(outcome({file("ISSUE.IMG", image), file("KORMB7/R2.ASC", "Hello")}),
            "ZIP: ISSUE.IMG KORMB7/ KORMB7/R2.ASC");
  EXPECT_EQ(outcome({file("ISSUE.IMG", image), file("SETUP.EXE", "MZ\x01\x00")}),
            "ZIP: ISSUE.IMG SETUP.EXE");
  // One byte over the limit but with a good image at its front, so the size is what makes it stay
  // an ordinary file.
  std::vector<std::uint8_t> large(kMaxArchivedImage + 1, 0);
  std::copy(image.begin(), image.end(), large.begin());
  EXPECT_EQ(outcome({file("BIG.IMG", large)}), "ZIP: BIG.IMG");
  // Claims size 1 but opens to more bytes than kMaxArchivedImage; it must come out just as it did
  // with its true size.
  ArchiveMember understated = file("BIG.IMG", large);
  understated.size = 1;
  EXPECT_EQ(outcome({std::move(understated)}), "ZIP: BIG.IMG") << "its bytes count, not its claim";
  EXPECT_EQ(outcome({file("NOTES.TXT", "no boot sector")}), "ZIP: NOTES.TXT");
  // Its bytes cannot be had: the archive is refused with the reason.
  EXPECT_EQ(outcome({file("ISSUE.IMG", image, 1000)}),
            "refused: ISSUE.IMG: it cannot be decompressed (bad block); the archive is damaged");
}

// How BBS-era archives ship a disk: the image, with text beside it that does not count; and
// a set of disks, of which the user names one.
TEST(ArchiveMembers, TextBesideOneImageDoesNotCountAndOneOfASetIsChosenByName) {
  INTRO_NEED_TOOLS("dosfstools", "mkfs.fat");
  INTRO_NEED_TOOLS("mtools", "mcopy");
  TempDir dir;
  std::ofstream(dir.path / "R2.ASC") << "Hello\r\n";
  // The two images differ in size, label and the place of R2.ASC, so the checks below can tell
  // which one was taken.
  const std::filesystem::path one = makeImage(
      dir, "one.img", ImageRecipe{720, "-n ONE", {}, {{dir.path / "R2.ASC", "::/R2.ASC"}}});
  const std::filesystem::path two =
      makeImage(dir, "two.img",
                ImageRecipe{1440, "-n TWO", {"::/B"}, {{dir.path / "R2.ASC", "::/B/R2.ASC"}}});
  ASSERT_FALSE(one.empty() || two.empty());
  const std::vector<std::uint8_t> first = readBytes(one);
  const std::vector<std::uint8_t> second = readBytes(two);

  // CP437 line drawing, an ANSI sequence and a closing 0x1A still count as text, and LEESMIJ shows
  // that a name without an ending does too.
  for (const char* beside : {"FILE_ID.DIZ", "ISSUE7.NFO", "LEESMIJ"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(outcome({file(beside, "\xC9\xCD Issue 7 \x1B[1m\xCD\xBB\r\n\x1A"),
                       file("ISSUE.IMG", first)}),
              "FAT12 720K, BPB as found, in ZIP: R2.ASC");
  }

  // Makes the set anew for each call, since playDisk takes the contents over.
  const auto set = [&] {
    ArchiveMembers archive;
    for (ArchiveMember& m :
         std::vector<ArchiveMember>{file("FILE_ID.DIZ", "A set\r\n"), file("SET/DISK1.IMG", first),
                                    file("SET/DISK2.IMG", second)}) {
      EXPECT_TRUE(archive.add(std::move(m)));
    }
    Result<DiskContents> contents = std::move(archive).contents("ZIP");
    EXPECT_TRUE(contents) << contents.failure().what;
    return std::move(*contents);
  };
  // The images come in the archive's order, each with the digest of its own unpacked bytes and not
  // of the archive. Their paths have no leading slash here; the messages below add one.
  DiskContents listed = set();
  ASSERT_EQ(listed.summary.images.size(), 2u);
  EXPECT_EQ(listed.summary.images[1].path, "SET/DISK2.IMG");
  EXPECT_EQ(listed.summary.images[1].kind, "FAT12 1.44M, BPB as found, in ZIP");
  EXPECT_EQ(listed.summary.images[1].sha256, sha256Hex(second));

  const std::string choose =
      "set.zip holds 2 disk images and no R2.ASC (/SET/DISK1.IMG, /SET/DISK2.IMG); name one, "
      "as in -C set.zip:/SET/DISK1.IMG";
  // With no image named, playing is a usage failure, while DiskUse::list goes on and puts the same
  // sentence, without its "set.zip holds ", into magazine.
  Result<PlayedDisk> unchosen = playDisk(set(), "set.zip", std::nullopt);
  ASSERT_FALSE(unchosen);
  EXPECT_EQ(unchosen.failure().what, choose);
  EXPECT_EQ(unchosen.failure().kind, Failure::Kind::usage);
  Result<PlayedDisk> list = playDisk(set(), "set.zip", std::nullopt, DiskUse::list);
  ASSERT_TRUE(list) << list.failure().what;
  EXPECT_EQ(list->summary.magazine,
            "none chosen: " + choose.substr(std::string("set.zip holds ").size()));

  // The wanted text is an image's path, then perhaps a colon and a directory in that image. Case
  // and the leading slash do not matter, and with no directory given the one with R2.ASC is found:
  // /set/disk2.img plays from /B, while DISK1.IMG has the file in its root and where adds nothing.
  const struct {
    std::string wanted;
    std::string where;
    std::string label;
  } chosen[] = {
      {"/set/disk2.img", "set.zip:/SET/DISK2.IMG:/B", "TWO"},
      {"/SET/DISK2.IMG:/B", "set.zip:/SET/DISK2.IMG:/B", "TWO"},
      {"SET/DISK1.IMG", "set.zip:/SET/DISK1.IMG", "ONE"},
  };
  for (const auto& c : chosen) {
    SCOPED_TRACE(c.wanted);
    Result<PlayedDisk> played = playDisk(set(), "set.zip", c.wanted);
    ASSERT_TRUE(played) << played.failure().what;
    EXPECT_EQ(played->where, c.where);
    EXPECT_EQ(played->summary.label, c.label);
    EXPECT_EQ(played->file, "set.zip");
    EXPECT_TRUE(played->files->openForReading("R2.ASC").file);
  }
  // The image is found but the directory is not, so the message names the image as the place that
  // lacks /C.
  Result<PlayedDisk> nosuch = playDisk(set(), "set.zip", "/SET/DISK2.IMG:/C");
  ASSERT_FALSE(nosuch);
  EXPECT_EQ(nosuch.failure().what, "set.zip:/SET/DISK2.IMG holds no directory /C");
}

TEST(Sha256, KnownDigests) {
  const auto of = [](std::string_view text) {
    return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  EXPECT_EQ(of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the block of the message.
  EXPECT_EQ(of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // 1000 bytes are 15 full blocks of 64 and 40 bytes more, so the state has to carry over from
  // block to block.
  EXPECT_EQ(of(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

}  // namespace
}  // namespace intro
