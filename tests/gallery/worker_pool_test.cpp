/*
 * A WorkerPool of three workers runs jobs whose source strings choose how misbehave acts in the
 * worker: finish, loop, use up memory, abort or return a failure. The callback given to run
 * gathers each record by its source, and a table then gives the outcome and message expected for
 * each. The same message must also stand in the record file in the job's folder, whether or not
 * the worker lived to write one.
 */
#include "gallery/worker_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gallery/gallery_files.h"
#include "support/temp_dir.h"

namespace intro {
namespace {

// What each job's work does in its worker, by the job's source.
Result<DiskRecord> misbehave(const DiskJob& job) {
  if (job.source == "loops") {
    // The flag is volatile so that the compiler has to keep reading it and cannot drop the endless
    // loop.
    for (volatile bool forever = true; forever;) {
    }
  }
  if (job.source == "eats memory") {
    std::vector<std::unique_ptr<char[]>> held;
    for (;;) {
      // Every 1 MiB block stays in held, so at most 128 rounds reach the 128 MiB cap.
      held.push_back(std::make_unique<char[]>(1 << 20));
      held.back()[0] = 1;
    }
  }
  if (job.source == "crashes") std::abort();
  // This text names a path, but the record told for the job is expected to carry the pool's own
  // general sentence instead.
  if (job.source == "cannot write") return Failure{"out/disks/x/poster.png: No space left"};
  DiskRecord record;
  record.id = job.id;
  record.source = job.source;
  record.played = true;
  record.kind = "directory";
  if (Result<void> w = writeWholeFile(job.folder + "/record", recordText(record)); !w) {
    return w.failure();
  }
  return record;
}

TEST(WorkerPoolTest, AWorkerThatMisbehavesIsStoppedAndReportedAndTheOthersFinish) {
  testing::TempDir dir;
  std::vector<std::string> sources = {"plays", "loops", "crashes", "cannot write", "plays too"};
#if !defined(__SANITIZE_ADDRESS__)
  // A sanitized build has no memory cap (worker_pool.cpp).
  sources.push_back("eats memory");
#endif
  std::vector<DiskJob> jobs;
  for (const std::string& source : sources) {
    DiskJob job;
    job.source = source;
    // The id is the job's index, taken before it is added: "0", "1" and so on. It also names the
    // job's folder.
    job.id = std::to_string(jobs.size());
    job.folder = (dir.path / job.id).string();
    std::filesystem::create_directory(job.folder);
    jobs.push_back(job);
  }
  std::map<std::string, DiskRecord> records;
  Result<std::unique_ptr<WorkerPool>> pool =
      WorkerPool::start(3, WorkerCaps{.seconds = 3, .memoryMiB = 128}, misbehave);
  ASSERT_TRUE(pool) << pool.failure().what;
  (*pool)->run(jobs, [&](std::size_t index, const DiskRecord& record) {
    // A second record for the same job would overwrite the first unseen, so it is caught here; the
    // count after the run catches a job never told.
    EXPECT_FALSE(records.contains(jobs[index].source)) << "told twice";
    records[jobs[index].source] = record;
  });
  ASSERT_EQ(records.size(), sources.size());
  const struct {
    const char* source;
    bool played;
    const char* message;
  } expected[] = {
      {"plays", true, ""},
      {"plays too", true, ""},
      {"loops", false, "stopped: the disk's worker ran longer than 3 seconds"},
      {"eats memory", false, "stopped: the disk's worker needed more than its 128 MiB of memory"},
      {"crashes", false, "stopped: the disk's worker ended on signal 6 (Aborted)"},
      {"cannot write", false, "the gallery could not write this disk's files"},
  };
  for (const auto& e : expected) {
    // A sanitized build never queued "eats memory", so that row has no record to compare.
    if (!records.contains(e.source)) continue;
    const DiskRecord& r = records[e.source];
    EXPECT_EQ(r.played, e.played) << e.source;
    EXPECT_EQ(r.message, e.message) << e.source;
    // The record on disk says the same, for the next run to read; nothing half made stays.
    const std::string folder = (dir.path / r.id).string();
    const std::optional<DiskRecord> written = parseRecord(testing::slurp(folder + "/record"));
    ASSERT_TRUE(written) << e.source;
    EXPECT_EQ(written->message, e.message) << e.source;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << e.source;
  }
}

}  // namespace
}  // namespace intro
