/*
 * Copies part of an opened file into a memfd with copyIntoFile, once from a real file and once
 * from a memory file system, so that both ways of copying must agree. Each case first reads four
 * bytes, then copies, then reads again, which shows that the copy starts at the file's current
 * position and leaves it just past the last byte copied.
 */
#include "host/file_copy.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/posix_file_system.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace intro {
namespace {

// A file in a fresh directory, removed with it.
class ScratchFile {
 public:
  // The directory is declared before the path because the path is built from it.
  explicit ScratchFile(const std::string& bytes) : path_((dir_.path / "MAIN.TBC").string()) {
    // The stream is a temporary, so it is flushed and closed by the end of this statement, before
    // anyone opens the file.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  const std::string& path() const { return path_; }

 private:
  testing::TempDir dir_;
  std::string path_;
};

std::string contentsOf(int fd) {
  std::string out;
  char chunk[4096];
  ssize_t n = 0;
  off_t at = 0;
  // pread takes its own offset, so the contents are read from the start although the copy left the
  // descriptor at its end.
  while ((n = ::pread(fd, chunk, sizeof chunk, at)) > 0) {
    out.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

TEST(FileCopy, CopiesAPartOfAFileAndLeavesTheFileJustAfterIt) {
  // Larger than the bounded buffer, so that every way copies in more than one piece.
  std::string bytes(200 * 1024, 'c');
  // Every seventh byte differs from the filler, for example 7 at index 7 and 1 at index 252, so a
  // piece lost, repeated or shifted shows up.
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i % 251);
  const std::string file = "head" + bytes + "tail";
  ScratchFile scratch(file);
  PosixFileSystem posix;
  testing::MemoryFileSystem memory;
  memory.add("MAIN.TBC", file);
  struct Case {
    const char* name;
    FileSystem& files;
    std::string path;
    std::uint64_t size;
    std::string copied;
    std::string after;  // what the file reads next
  };
  // The "too short" cases ask for 204808 bytes when only 204804 remain after the first four, and
  // expect the smaller count, not a failure.
  const Case cases[] = {
      {"in the kernel", posix, scratch.path(), bytes.size(), bytes, "tail"},
      {"through the buffer", memory, "MAIN.TBC", bytes.size(), bytes, "tail"},
      {"in the kernel, file too short", posix, scratch.path(), file.size(), bytes + "tail", ""},
      {"through the buffer, file too short", memory, "MAIN.TBC", file.size(), bytes + "tail", ""},
      {"nothing", posix, scratch.path(), 0, "", bytes.substr(0, 16)},
  };
  for (const Case& c : cases) {
    auto opened = c.files.openForReading(c.path);
    ASSERT_TRUE(opened.file) << c.name;
    InputFile& in = *opened.file;
    std::uint8_t skip[4];
    ASSERT_EQ(in.read(skip).bytes, 4u) << c.name;
    const int to = ::memfd_create("copy", MFD_CLOEXEC);
    ASSERT_GE(to, 0);
    EXPECT_EQ(copyIntoFile(to, in, c.size), c.copied.size()) << c.name;
    EXPECT_TRUE(contentsOf(to) == c.copied) << c.name;
    std::uint8_t next[16];
    const InputFile::ReadResult r = in.read(next);
    EXPECT_EQ(std::string(next, next + r.bytes), c.after) << c.name;
    ::close(to);
  }
}

}  // namespace
}  // namespace intro
