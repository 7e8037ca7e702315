// The part files a signal removes: what the table takes, and what the signal path does
// in a forked process of its own (a death test), with no terminal session to catch it.
#include "terminal/part_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace intro {
namespace {

namespace fs = std::filesystem;

// A part file as a run leaves it half written.
std::string halfFile(const testing::TempDir& dir, const std::string& name) {
  const std::string at = (dir.path / name).string();
  std::ofstream(at) << "half";
  return at;
}

TEST(PartFiles, ASignalRemovesTheRegisteredFilesAndLeavesTheRest) {
  for (const int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    testing::TempDir dir;
    const std::string part = halfFile(dir, "run.cast.part");
    const std::string kept = halfFile(dir, "shot.txt.part");
    const std::string other = halfFile(dir, "other");
    EXPECT_EXIT(
        {
          removeOnSignal(part);
          removeOnSignal(kept);
          keepOnSignal(kept);  // renamed: complete
          raise(sig);
        },
        ::testing::KilledBySignal(sig), "")
        << strsignal(sig);
    EXPECT_FALSE(fs::exists(part)) << strsignal(sig);
    EXPECT_TRUE(fs::exists(kept)) << strsignal(sig);
    EXPECT_TRUE(fs::exists(other)) << strsignal(sig);
  }
}

TEST(PartFiles, AnIgnoredSignalStaysIgnored) {
  testing::TempDir dir;
  const std::string part = halfFile(dir, "run.cast.part");
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        removeOnSignal(part);
        raise(SIGHUP);
        _exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(fs::exists(part));
}

TEST(PartFiles, TheTableIsBoundedAndReusedAsFilesComplete) {
  std::string tooLong(kMaxPartPath, 'x');
  EXPECT_FALSE(removeOnSignal(tooLong));
  EXPECT_FALSE(removeOnSignal(""));
  for (std::size_t i = 0; i < kMaxPartFiles; ++i) {
    EXPECT_TRUE(removeOnSignal("/nonexistent/" + std::to_string(i))) << i;
  }
  EXPECT_FALSE(removeOnSignal("/nonexistent/one-more"));
  keepOnSignal("/nonexistent/3");
  EXPECT_TRUE(removeOnSignal("/nonexistent/one-more"));
  for (std::size_t i = 0; i < kMaxPartFiles; ++i) keepOnSignal("/nonexistent/" + std::to_string(i));
  keepOnSignal("/nonexistent/one-more");
}

}  // namespace
}  // namespace intro
