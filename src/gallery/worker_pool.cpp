#include "gallery/worker_pool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <new>

#include "gallery/gallery_files.h"

namespace intro {
namespace {

// How a worker ends when it did not write the record itself.
constexpr int kExitGalleryFault = 3;  // a file of the gallery could not be written
constexpr int kExitNoMemory = 4;

void quietStandardFiles() {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

[[noreturn]] void workOn(const DiskJob& job, const WorkerCaps& caps, const DiskWork& work) {
  // The parent's handlers are not the worker's: an alarm past its time ends it.
  ::signal(SIGALRM, SIG_DFL);
  ::signal(SIGPIPE, SIG_IGN);
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's shadow takes terabytes of address space: a sanitized build has no cap.
  const rlim_t bytes = static_cast<rlim_t>(caps.memoryMiB) << 20;
  const rlimit memory{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  quietStandardFiles();
  ::alarm(caps.seconds);
  int status = 0;
  try {
    const Result<DiskRecord> made = work(job);
    if (!made) {
      const std::string line = "intro-gallery: " + made.failure().what + "\n";
      static_cast<void>(::write(STDERR_FILENO, line.data(), line.size()));
      status = kExitGalleryFault;
    }
  } catch (const std::bad_alloc&) {
    status = kExitNoMemory;
  } catch (const std::exception& e) {
    const std::string line = "intro-gallery: internal error: " + std::string(e.what()) + "\n";
    static_cast<void>(::write(STDERR_FILENO, line.data(), line.size()));
    status = kExitGalleryFault;
  }
  ::_exit(status);
}

// The record of a worker that did not finish its own: what stopped it, and nothing of
// the files it left half made.
DiskRecord stoppedRecord(const DiskJob& job, const WorkerCaps& caps, int status) {
  DiskRecord record;
  record.id = job.id;
  record.source = job.source;
  record.sha256 = job.sha256;
  record.version = job.version;
  record.kind = "not played";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    record.message =
        "stopped: the disk's worker ran longer than " + std::to_string(caps.seconds) + " seconds";
  } else if (WIFSIGNALED(status)) {
    record.message = "stopped: the disk's worker ended on signal " +
                     std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitNoMemory) {
    record.message = "stopped: the disk's worker needed more than its " +
                     std::to_string(caps.memoryMiB) + " MiB of memory";
  } else if (status < 0) {
    record.message = "no worker could be started for the disk";
  } else {
    record.message = "the gallery could not write this disk's files";
  }
  // What it left is of no use; the record is all its folder holds.
  static_cast<void>(removeTree(job.folder));
  ::mkdir(job.folder.c_str(), 0777);
  static_cast<void>(
      writeWholeFile(job.folder + "/" + std::string(disk_file::record), recordText(record)));
  return record;
}

}  // namespace

void runWorkers(const std::vector<DiskJob>& jobs, unsigned workers, const WorkerCaps& caps,
                const DiskWork& work, const JobDone& done) {
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0;
  const auto finished = [&](pid_t pid, int status) {
    const std::size_t index = running.at(pid);
    running.erase(pid);
    const DiskJob& job = jobs[index];
    std::optional<DiskRecord> record;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      const auto text = readWholeFile(job.folder + "/" + std::string(disk_file::record), 16 << 20);
      if (text) record = parseRecord(*text);
    }
    done(index, record ? *record : stoppedRecord(job, caps, status));
  };
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && running.size() < workers) {
      const pid_t pid = ::fork();
      if (pid == 0) workOn(jobs[next], caps, work);
      if (pid < 0) {
        // No process for it now: wait for one to end, or give up on this disk.
        if (running.empty()) {
          done(next, stoppedRecord(jobs[next], caps, -1));
          ++next;
        }
        break;
      }
      running[pid] = next++;
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (running.contains(pid)) finished(pid, status);
  }
}

}  // namespace intro
