/*
 * Puts one kind of thing after another under the name R2.ASC, or a spelling of it, and reads it
 * through PosixFileSystem to the end or to a failure. Each case has a fresh current directory, as
 * the names are relative. FIFOs, devices and terminals are among them because a plain blocking
 * read could hang there, and such a hang would stop the test itself.
 */
#include "host/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace intro {
namespace {

namespace fs = std::filesystem;

// A scratch directory that is the current directory while the test runs.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(fs::current_path()) { fs::current_path(dir_.path); }
  // The old directory is restored before dir_ is destroyed, so the scratch directory is no longer
  // the current one when it is removed.
  ~ScratchDirectory() { fs::current_path(previous_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  testing::TempDir dir_;
  fs::path previous_;
};

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Everything the file gives, or the failure of the open or of a read.
struct Read {
  std::string bytes;
  IoFailure failure;
};

Read readAll(const std::string& name) {
  PosixFileSystem files;
  FileSystem::OpenResult opened = files.openForReading(name);
  // A failed open and a failed read are reported alike, so a case need not say which of the two
  // refuses.
  if (!opened.file) return {"", opened.failure};
  Read out;
  std::array<std::uint8_t, 64> buffer{};
  for (;;) {
    const InputFile::ReadResult r = opened.file->read(buffer);
    // Bytes read before the failure are kept, so a case can tell a late failure from an early one.
    if (r.failure) return {out.bytes, r.failure};
    // Zero bytes without a failure is the end. A FIFO with nothing to say must also arrive here,
    // or the loop would not finish.
    if (r.bytes == 0) return out;
    out.bytes.append(reinterpret_cast<const char*>(buffer.data()), r.bytes);
  }
}

TEST(PosixFileSystem, ReadsWhatIsThereAndNeverWaits) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string bytes;
    IoFailure failure;
  };
  // These live outside the cases because the descriptors must stay open while the file is read;
  // the loop closes them afterwards.
  int silentWriter = -1;
  int pseudoTerminal = -1;
  // Upper case comes first in byte order, 'R' being 0x52 and 'r' 0x72, so R2.asc wins over r2.asc
  // although neither matches the requested name exactly.
  const Case cases[] = {
      {"a plain file", [] { writeFile("R2.ASC", "A\r\n"); }, "A\r\n", {}},
      {"a name differing in case", [] { writeFile("r2.Asc", "B"); }, "B", {}},
      {"of two such names the first in byte order",
       [] { writeFile("r2.asc", "lower"), writeFile("R2.asc", "upper"); },
       "upper",
       {}},
      {"a missing file", [] {}, "", IoFailure::os(2)},
      {"a directory", [] { fs::create_directory("R2.ASC"); }, "", IoFailure::os(5)},
      {"a dangling link", [] { fs::create_symlink("nowhere", "R2.ASC"); }, "", IoFailure::os(2)},
      {"a FIFO without a writer", [] { ::mkfifo("R2.ASC", 0600); }, "", {}},
      {"a FIFO whose writer says nothing",
       [&] {
         ::mkfifo("R2.ASC", 0600);
         silentWriter = ::open("R2.ASC", O_RDWR);  // RDWR: opening does not wait
       },
       "",
       {}},
      {"a FIFO holding some bytes",
       [&] {
         ::mkfifo("R2.ASC", 0600);
         silentWriter = ::open("R2.ASC", O_RDWR);
         // The writer stays open after these three bytes, so no end of file follows them; the next
         // read must report the end instead of waiting for more.
         ASSERT_EQ(::write(silentWriter, "C\r\n", 3), 3);
       },
       "C\r\n",
       {}},
      {"a device", [] { fs::create_symlink("/dev/null", "R2.ASC"); }, "", {}},
      {"a terminal, which is the keyboard",
       [&] {
         // O_NOCTTY keeps the new terminal from becoming the test's controlling one. It must be
         // granted and unlocked before its other side can be opened.
         pseudoTerminal = ::posix_openpt(O_RDWR | O_NOCTTY);
         ASSERT_GE(pseudoTerminal, 0);
         ASSERT_EQ(::grantpt(pseudoTerminal), 0);
         ASSERT_EQ(::unlockpt(pseudoTerminal), 0);
         fs::create_symlink(::ptsname(pseudoTerminal), "R2.ASC");
       },
       "", IoFailure::os(5)},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    c.make();
    const Read r = readAll("R2.ASC");
    EXPECT_EQ(r.bytes, c.bytes) << c.what;
    // Kind and code are compared separately, so an error with the right number but of another kind
    // does not pass.
    EXPECT_EQ(r.failure.kind, c.failure.kind) << c.what;
    EXPECT_EQ(r.failure.code, c.failure.code) << c.what;
    // Resetting to -1 keeps the next case from closing a number that may by then belong to another
    // file.
    for (int* fd : {&silentWriter, &pseudoTerminal}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
}

}  // namespace
}  // namespace intro
