// Asciicast recordings, the recording tee, and files that appear only when complete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture/asciicast.h"
#include "capture/atomic_file.h"
#include "support/temp_dir.h"

namespace intro {
namespace {

namespace fs = std::filesystem;
using testing::partFilesIn;
using testing::slurp;
using testing::TempDir;

TEST(Asciicast, JsonStringsEscapeEveryControlCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"\x1b[0m", "\"\\u001b[0m\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\a\x7f", "\"\\n\\r\\t\\u0007\\u007f\""},
      {"\xe2\x95\x94", "\"\xe2\x95\x94\""},  // UTF-8 passes through
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json) << json;
}

TEST(Asciicast, HeaderAndEventLines) {
  AsciicastHeader header;
  header.timestamp = 1700000000;
  header.env = {{"TERM", "xterm"}, {"SHELL", "/bin/sh"}};
  // The variables come out sorted by name, SHELL before TERM, whatever order they were given in.
  // Width and height are the header's defaults.
  EXPECT_EQ(asciicastHeaderLine(header),
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": 1700000000, "
            "\"env\": {\"SHELL\": \"/bin/sh\", \"TERM\": \"xterm\"}}\n");
  // Times are rounded to six decimals: 1.0986328125 becomes 1.098633.
  EXPECT_EQ(asciicastEventLine(1.0986328125, "\x1b[H"), "[1.098633, \"o\", \"\\u001b[H\"]\n");
}

TEST(Asciicast, RecorderWritesEachEventWithItsTime) {
  TempDir dir;
  const fs::path path = dir.path / "run.cast";
  double now = 0.0;
  // The clock captures `now` by reference, so the assignment between the writes sets the second
  // event's time.
  AsciicastRecorder recorder(path.string(), AsciicastHeader{}, [&] { return now; });
  EXPECT_TRUE(recorder.write("one").ok());
  EXPECT_FALSE(fs::exists(path)) << "appears only when finished";
  now = 2.5;
  EXPECT_TRUE(recorder.write("two").ok());
  EXPECT_TRUE(recorder.finish());
  EXPECT_FALSE(recorder.failure());
  const std::string cast = slurp(path);
  // Only the end is compared, as the header line comes first.
  EXPECT_TRUE(cast.ends_with("[0.000000, \"o\", \"one\"]\n[2.500000, \"o\", \"two\"]\n")) << cast;
  EXPECT_TRUE(partFilesIn(dir.path).empty());
}

TEST(AtomicFile, FailuresLeaveNoFileBehindAndKeepTheOldOne) {
  TempDir dir;
  const fs::path kept = dir.path / "kept.txt";
  std::ofstream(kept) << "old";
  {
    // The inner scope matters: the destructor discards the uncommitted part file, and the checks
    // after it rely on that having happened.
    AtomicFile file(kept.string());
    EXPECT_TRUE(file.write("new, never committed").ok());
  }
  EXPECT_EQ(slurp(kept), "old");
  EXPECT_TRUE(partFilesIn(dir.path).empty());

  EXPECT_TRUE(writeFileAtomically(kept.string(), "new"));
  EXPECT_EQ(slurp(kept), "new");

  // Published early, the file is there while writing goes on; a later failure still
  // takes it away.
  const fs::path early = dir.path / "early.txt";
  {
    AtomicFile file(early.string());
    EXPECT_TRUE(file.write("so far").ok());
    // Publishing puts the bytes written so far under the final name, and later writes go on
    // extending that same file. commit() is still needed to keep it.
    EXPECT_TRUE(file.publish());
    EXPECT_EQ(slurp(early), "so far");
    EXPECT_TRUE(file.write(", and more").ok());
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(slurp(early), "so far, and more");
  {
    AtomicFile file(early.string());
    // early.txt still holds the committed text here. Publishing replaces it, so dropping the
    // uncommitted file leaves nothing under the name and the earlier contents do not come back.
    EXPECT_TRUE(file.publish());
  }  // never committed
  EXPECT_FALSE(fs::exists(early));

  const std::string missing = (dir.path / "no-such-dir" / "x").string();
  const Result<void> refused = writeFileAtomically(missing, "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().what, missing + ": No such file or directory");
  EXPECT_EQ(refused.failure().errnoValue, ENOENT);
  // This device refuses every write for lack of space, but not all systems have it, hence the test
  // for its existence.
  if (fs::exists("/dev/full")) {
    // A device is written in place; a full one reports it and is left alone.
    const Result<void> full = writeFileAtomically("/dev/full", "x");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.failure().what, "/dev/full: No space left on device");
    EXPECT_FALSE(fs::exists("/dev/full.part"));
  }
}

TEST(AtomicFile, TwoWritersOfOneNameHaveAPartFileEachAndTheLaterRenameWins) {
  TempDir dir;
  const std::string path = (dir.path / "shot.txt").string();
  AtomicFile first(path);
  // Both writers are open at once. With a shared part file, the first commit would carry off the
  // second writer's bytes or leave it nothing to rename.
  AtomicFile second(path);
  ASSERT_FALSE(first.failure());
  ASSERT_FALSE(second.failure());
  EXPECT_EQ(partFilesIn(dir.path).size(), 2u);
  EXPECT_TRUE(first.write("first").ok());
  EXPECT_TRUE(second.write("second").ok());
  EXPECT_TRUE(first.commit());
  EXPECT_EQ(slurp(path), "first");
  EXPECT_TRUE(second.commit());
  EXPECT_EQ(slurp(path), "second");
  EXPECT_TRUE(partFilesIn(dir.path).empty());
}

TEST(AtomicFile, ADirectoryIsRefusedAsOne) {
  TempDir dir;
  // Covers a directory that exists and a name that does not exist but ends in a slash; both must
  // be refused on construction with the same message.
  for (const std::string& path : {dir.path.string(), (dir.path / "none").string() + "/"}) {
    AtomicFile file(path);
    ASSERT_TRUE(file.failure()) << path;
    EXPECT_EQ(file.failure()->what, path + ": Is a directory");
  }
  EXPECT_TRUE(partFilesIn(dir.path).empty());
}

}  // namespace
}  // namespace intro
