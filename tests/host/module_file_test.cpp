/*
 * Checks where a ModuleFile keeps its bytes, what its finished descriptor allows, and that code
 * kept on disk can be run. Each test sets TMPDIR first, builds the file with writeAt, copyAt or
 * reserve as needed, and then calls finish for the descriptor it examines. The place is read from
 * the descriptor's link under /proc, since the files have no name left to look for.
 */
#include "host/module_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/fakes.h"
#include "support/temp_dir.h"

extern char** environ;

namespace intro {
namespace {

// One byte over the limit is the smallest size that must go to disk. It is only declared or
// reserved, so no test has to write that much.
constexpr std::uint64_t kLarge = kMemoryFileBytes + 1;

// TMPDIR as a test sets it, put back afterwards.
class TmpdirAs {
 public:
  explicit TmpdirAs(const std::string& folder) {
    // The value is copied because setenv may invalidate the pointer. An unset variable stays
    // nullopt, so it is later unset again and not left as an empty string.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirAs() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TmpdirAs(const TmpdirAs&) = delete;
  TmpdirAs& operator=(const TmpdirAs&) = delete;

 private:
  std::optional<std::string> old_;
};

bool inMemory(const std::string& folder) {
  struct statfs fs {};
  // A folder that cannot be examined counts as not being in memory.
  return ::statfs(folder.c_str(), &fs) == 0 &&
         (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

std::string whereItLies(int fd) {
  char target[4096];
  const ssize_t n =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives an empty string.
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string contentsOf(int fd) {
  std::string out;
  char chunk[65536];
  ssize_t n = 0;
  off_t at = 0;
  while ((n = ::pread(fd, chunk, sizeof chunk, at)) > 0) {
    out.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

TEST(ModuleFile, ASmallFileIsInMemoryALargeOneOnADiskFolderNeverInATmpfs) {
  testing::TempDir disk;
  struct Case {
    const char* name;
    std::string tmpdir;
    std::uint64_t bytes;
    bool underTmpdir;
  };
  // If the scratch directory itself lies in a tmpfs, the second case expects the file to be
  // elsewhere, so the test also holds on such machines.
  const Case cases[] = {
      {"small", disk.path.string(), 4096, false},
      {"large, TMPDIR on a disk", disk.path.string(), kLarge, !inMemory(disk.path.string())},
      {"large, TMPDIR a tmpfs", "/dev/shm", kLarge, false},
      {"large, TMPDIR relative", "relative", kLarge, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TMPDIR has to be set before the ModuleFile is made and stays set until this case ends.
    const TmpdirAs tmpdir(c.tmpdir);
    ModuleFile file(ModuleFile::Use::image, "hand-over", c.bytes);
    const int fd = file.finish();
    const std::string lies = whereItLies(fd);
    ::close(fd);
    if (c.bytes <= kMemoryFileBytes) {
      // Searching backwards from position 0 can match only at the start, so this is a test for a
      // prefix.
      EXPECT_EQ(lies.rfind("/memfd:hand-over", 0), 0U) << lies;
    }
    EXPECT_EQ(lies.rfind(c.tmpdir + "/", 0) == 0, c.underTmpdir) << lies;
    // Linux appends this word to the link of a file that has no name any more, memfds included.
    EXPECT_NE(lies.find("(deleted)"), std::string::npos) << "a file with a name: " << lies;
  }
}

TEST(ModuleFile, ItHoldsWhatWasPutThereReadOnlyWithItsZerosAsHoles) {
  testing::TempDir disk;
  const TmpdirAs tmpdir(disk.path.string());
  const std::string zeros(4 << 20, '\0');
  // The data has one long run of zeros in the middle and one at the end, where skipping them
  // without setting the size would leave the file too short.
  const std::string data = "data" + zeros + "more" + zeros;
  const std::string head = "head";
  struct Case {
    const char* name;
    std::uint64_t declared;  // the size the file was made for
    std::uint64_t reserved;  // what was reserved after the first part
  };
  const Case cases[] = {
      {"in memory", 1024, 1024},
      {"on disk from the start", kLarge, kLarge},
      {"moved to disk with what it held", 1024, kLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem files;
    files.add("MAIN.TBC", data);
    auto in = files.openForReading("MAIN.TBC").file;
    ModuleFile file(ModuleFile::Use::image, "hand-over", c.declared);
    file.writeAt(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()), 0);
    // The head fills bytes 0 to 3 and the copy begins at 64, so the 60 bytes between are never
    // written and must read as zeros.
    EXPECT_EQ(file.copyAt(*in, data.size(), 64), data.size());
    // In the third case this reservation comes when the content is already in memory, so head and
    // data must survive the move to disk.
    file.reserve(c.reserved);
    const int fd = file.finish();
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), 64 + data.size());
    // The zeros take no room (a file system may allocate a little around the data).
    EXPECT_LT(st.st_blocks * 512, 2 << 20) << st.st_blocks;
    EXPECT_TRUE(contentsOf(fd) == head + std::string(60, '\0') + data);
    EXPECT_EQ(::write(fd, "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    // The reader must find the offset at the start; neither the pread calls nor the refused write
    // has moved it.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    if (!inMemory(disk.path.string())) {
      EXPECT_EQ(whereItLies(fd).rfind("/memfd:", 0) == 0, c.reserved <= kMemoryFileBytes);
    }
    ::close(fd);
  }
}

TEST(ModuleFile, CodeOnDiskCanBeStarted) {
  testing::TempDir disk;
  const TmpdirAs tmpdir(disk.path.string());
  ModuleFile code(ModuleFile::Use::code, "MAIN.TBC", kLarge);
  const std::string script = "#!/bin/sh\nexit 7\n";
  code.writeAt(std::span(reinterpret_cast<const std::uint8_t*>(script.data()), script.size()), 0);
  // Linux refuses to execute a file that is still open for writing, so finish must leave no
  // writable descriptor behind.
  const int fd = code.finish();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::fcntl(fd, F_SETFD, 0);  // a script's interpreter reads it from /dev/fd/N
    char arg0[] = "MAIN.TBC";
    char* const argv[] = {arg0, nullptr};
    ::fexecve(fd, argv, environ);
    ::_exit(errno == ETXTBSY ? 90 : 91);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 7 comes from the script itself, which proves that it ran; 90 and 91 come from the child
  // when fexecve returned.
  EXPECT_EQ(WEXITSTATUS(status), 7) << "90: still open for writing; 91: cannot be started";
}

}  // namespace
}  // namespace intro
