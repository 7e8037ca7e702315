#include "gallery/worker_pool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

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

// What the spawning process tells of one worker's end.
struct WorkerEnd {
  std::uint64_t index;
  int status;  // as waitpid gives it, or kNoWorker
};
constexpr int kNoWorker = -1;

std::string jobMessage(std::uint64_t index, const DiskJob& job) {
  std::string message(reinterpret_cast<const char*>(&index), sizeof index);
  for (const std::string* field :
       {&job.path, &job.source, &job.sha256, &job.id, &job.folder, &job.version}) {
    message += *field;
    message += '\0';
  }
  return message + std::to_string(job.memoryMiB);
}

std::optional<std::pair<std::uint64_t, DiskJob>> jobOf(std::string_view message) {
  std::uint64_t index = 0;
  if (message.size() < sizeof index) return std::nullopt;
  std::memcpy(&index, message.data(), sizeof index);
  message.remove_prefix(sizeof index);
  DiskJob job;
  for (std::string* field :
       {&job.path, &job.source, &job.sha256, &job.id, &job.folder, &job.version}) {
    const std::size_t end = message.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    *field = std::string(message.substr(0, end));
    message.remove_prefix(end + 1);
  }
  job.memoryMiB = static_cast<unsigned>(std::strtoul(std::string(message).c_str(), nullptr, 10));
  return std::pair{index, std::move(job)};
}

void tellEnd(int socket, std::uint64_t index, int status) {
  const WorkerEnd end{index, status};
  while (::send(socket, &end, sizeof end, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// The spawning process: a worker for each job received while fewer than `workers` run,
// each end told back; an empty message (or the run gone) means no more jobs.
[[noreturn]] void spawn(int socket, unsigned workers, const WorkerCaps& caps,
                        const DiskWork& work) {
  std::map<pid_t, std::uint64_t> running;
  std::vector<char> buffer(64 * 1024);
  bool ended = false;
  for (;;) {
    if (!ended && running.size() < workers) {
      const ssize_t n = ::recv(socket, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ended = true;
        continue;
      }
      auto job = jobOf(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      if (!job) continue;
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(socket);
        workOn(job->second, caps, work);
      }
      if (pid < 0) {
        tellEnd(socket, job->first, kNoWorker);
      } else {
        running[pid] = job->first;
      }
      continue;
    }
    if (running.empty()) ::_exit(0);
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) ::_exit(1);
    if (const auto found = running.find(pid); found != running.end()) {
      tellEnd(socket, found->second, status);
      running.erase(found);
    }
  }
}

}  // namespace

Result<std::unique_ptr<WorkerPool>> WorkerPool::start(unsigned workers, const WorkerCaps& caps,
                                                      const DiskWork& work) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
    return Failure{std::string("cannot start the workers: ") + std::strerror(errno)};
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(sockets[0]);
    ::close(sockets[1]);
    return Failure{std::string("cannot start the workers: ") + std::strerror(error)};
  }
  if (pid == 0) {
    ::close(sockets[0]);
    spawn(sockets[1], workers, caps, work);
  }
  ::close(sockets[1]);
  return std::unique_ptr<WorkerPool>(new WorkerPool(sockets[0], pid, workers, caps));
}

WorkerPool::~WorkerPool() {
  // Closed, the socket tells the spawning process there is no more to do.
  ::close(socket_);
  int status = 0;
  while (::waitpid(spawner_, &status, 0) < 0 && errno == EINTR) {
  }
}

void WorkerPool::run(const std::vector<DiskJob>& jobs, const JobDone& done) {
  std::size_t next = 0;
  std::size_t outstanding = 0;
  std::vector<bool> told(jobs.size(), false);
  bool ended = false;
  // A job goes only as a worker is free, so that neither side waits on a full socket.
  const auto sendMore = [&] {
    while (next < jobs.size() && outstanding < workers_) {
      const std::string message = jobMessage(next, jobs[next]);
      if (::send(socket_, message.data(), message.size(), MSG_NOSIGNAL) < 0) {
        if (errno == EINTR) continue;
        told[next] = true;
        done(next, stoppedRecord(jobs[next], caps_, kNoWorker));
        ++next;
        continue;
      }
      ++next;
      ++outstanding;
    }
    if (next == jobs.size() && !ended) {
      ended = true;
      while (::send(socket_, "", 0, MSG_NOSIGNAL) < 0 && errno == EINTR) {
      }
    }
  };
  sendMore();
  while (outstanding > 0) {
    WorkerEnd end{};
    const ssize_t n = ::recv(socket_, &end, sizeof end, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n != sizeof end || end.index >= jobs.size() || told[end.index]) break;
    --outstanding;
    told[end.index] = true;
    const DiskJob& job = jobs[end.index];
    std::optional<DiskRecord> record;
    if (end.status != kNoWorker && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) {
      const auto text = readWholeFile(job.folder + "/" + std::string(disk_file::record), 16 << 20);
      if (text) record = parseRecord(*text);
    }
    done(end.index, record ? *record : stoppedRecord(job, caps_, end.status));
    sendMore();
  }
  // The spawning process is gone: what it had not told of had no worker.
  for (std::size_t i = 0; i < next; ++i) {
    if (!told[i]) done(i, stoppedRecord(jobs[i], caps_, kNoWorker));
  }
}

}  // namespace intro
