#pragma once
// The workers: each disk is made in a process forked for it alone, so that whatever a
// disk does to its worker (a fault, a loop, memory without end) reaches no other disk.
// A worker has a time and an address-space cap; one stopped past them, or ended by a
// signal, leaves a record that says so.

#include <functional>
#include <memory>
#include <vector>

#include "catalog/disk_record.h"
#include "gallery/disk_worker.h"

namespace intro {

struct WorkerCaps {
  unsigned seconds = 60;
  unsigned memoryMiB = 512;
};

// Called in the parent as each disk is done, in the order they finish: the job's index
// and its record (the worker's, or one made here for a worker that did not finish).
using JobDone = std::function<void(std::size_t index, const DiskRecord& record)>;

// What a worker does with its job (makeDiskFiles), run in the worker's process alone.
using DiskWork = std::function<Result<DiskRecord>(const DiskJob& job)>;

// The workers are forked by a process of the pool's own, started before the collection is
// read, so that each worker holds what that small process holds and not the lists the
// run gathers; the run sends it a job as a worker is free, and it tells each worker's end.
class WorkerPool {
 public:
  // Starts the spawning process; the reason when it cannot be started.
  static Result<std::unique_ptr<WorkerPool>> start(unsigned workers, const WorkerCaps& caps,
                                                   const DiskWork& work);
  ~WorkerPool();  // the spawning process ends with it
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `work` on every job, each in a process of its own, at most `workers` at once,
  // and returns once all are done. Once only.
  void run(const std::vector<DiskJob>& jobs, const JobDone& done);

 private:
  WorkerPool(int socket, int spawner, unsigned workers, const WorkerCaps& caps)
      : socket_(socket), spawner_(spawner), workers_(workers), caps_(caps) {}
  int socket_;
  int spawner_;
  unsigned workers_;
  WorkerCaps caps_;
};

}  // namespace intro
