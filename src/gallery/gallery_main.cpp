// intro-gallery: a gallery of a whole collection of the magazine's disks. Only the
// sequence is here: find the disks, plan the run against what OUT holds, make the disks
// that need it in workers, then write the pages, the search index and the manifest.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "capture/atomic_file.h"
#include "catalog/gallery_options.h"
#include "catalog/gallery_pages.h"
#include "catalog/progress_line.h"
#include "catalog/run_plan.h"
#include "disk/disk_tree.h"
#include "gallery/disk_search.h"
#include "gallery/gallery_files.h"
#include "gallery/worker_pool.h"
#include "terminal/byte_sink.h"

namespace {

using namespace intro;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kRecordLimit = 16 << 20;

void tell(const std::string& line) {
  static_cast<void>(writeAll(STDERR_FILENO, "intro-gallery: " + line + "\n"));
}

// Whether `path` is gone; told when it could not be removed.
bool removed(const std::string& path) {
  const Result<void> gone = removeTree(path);
  if (!gone) tell("cannot remove " + gone.failure().what);
  return static_cast<bool>(gone);
}

// The progress line, on a terminal only: a pipe or a file gets none of it.
class ProgressShown {
 public:
  explicit ProgressShown(std::size_t total)
      : onTerminal_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {
    progress_.total = total;
  }
  void done(bool failed) {
    ++progress_.done;
    if (failed) ++progress_.failed;
    show();
  }
  void show() {
    if (!onTerminal_) return;
    progress_.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    static_cast<void>(writeAll(STDERR_FILENO, "\r\x1b[K" + progressLine(progress_)));
  }
  void clear() const {
    if (onTerminal_) static_cast<void>(writeAll(STDERR_FILENO, "\r\x1b[K"));
  }

 private:
  bool onTerminal_;
  std::chrono::steady_clock::time_point start_;
  Progress progress_;
};

std::string absolute(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// The record without its screen and module: every worker the parent forks holds what the
// parent holds, and the pages read them back one at a time.
DiskRecord lean(DiskRecord record) {
  // Swapped out, not cleared: a cleared string keeps its memory.
  std::string().swap(record.screenText);
  std::string().swap(record.module);
  return record;
}

// The folders an earlier run left under disks/, with their records, lean; the part
// folders of a run that was stopped go at once.
std::map<std::string, std::optional<DiskRecord>> earlierFolders(const std::string& disks) {
  std::map<std::string, std::optional<DiskRecord>> earlier;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(disks, error)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".part")) {
      static_cast<void>(removed(entry.path().string()));
      continue;
    }
    const std::optional<std::string> text =
        readWholeFile(entry.path().string() + "/" + std::string(disk_file::record), kRecordLimit);
    std::optional<DiskRecord> record = text ? parseRecord(*text) : std::nullopt;
    earlier[name] = record ? std::optional<DiskRecord>(lean(std::move(*record))) : std::nullopt;
  }
  return earlier;
}

std::optional<std::string> siteToCopy(const GalleryOptions& options) {
  if (options.site) return options.site;
  return installedSite(INTRO_SITE_FROM_PROGRAM);
}

int run(const GalleryOptions& options) {
  struct stat built {};
  if (options.site && ::stat((*options.site + "/index.html").c_str(), &built) != 0) {
    tell("--site " + *options.site + ": no built web edition (index.html) in it");
    static_cast<void>(writeAll(STDERR_FILENO, galleryUsageText()));
    return kExitUsage;
  }
  const std::string out = absolute(options.out);
  const std::string disks = out + "/disks";
  std::error_code error;
  std::filesystem::create_directories(disks, error);
  if (error) {
    tell("cannot make " + disks + ": " + error.message());
    return kExitFailure;
  }
  const unsigned workers =
      options.workers.value_or(std::max(1u, std::thread::hardware_concurrency()));
  // Started first, while this process holds next to nothing: each worker is forked from it.
  Result<std::unique_ptr<WorkerPool>> pool =
      WorkerPool::start(workers, {options.diskSeconds, options.diskMemoryMiB}, makeDiskFiles);
  if (!pool) {
    tell(pool.failure().what);
    return kExitFailure;
  }
  const Result<DiskSearch> search = findDisks(options.sources, out, workers);
  if (!search) {
    tell(search.failure().what);
    static_cast<void>(writeAll(STDERR_FILENO, galleryUsageText()));
    return kExitUsage;
  }
  if (search->linksSkipped > 0) {
    tell(std::to_string(search->linksSkipped) + " symbolic links inside the SOURCE folders " +
         "were not followed");
  }
  const std::vector<FoundDisk>& found = search->disks;
  const std::vector<std::string> ids = diskIds(found);
  std::map<std::string, std::optional<DiskRecord>> earlier = earlierFolders(disks);
  // What a disk's files depend on besides its bytes: the program, and the caps that may
  // have stopped its worker or that its module's inspection counts with.
  const std::string version = std::string(INTRO_VERSION) + ", " +
                              std::to_string(options.diskSeconds) + " s, " +
                              std::to_string(options.diskMemoryMiB) + " MiB";
  const RunPlan plan = planRun(found, ids, earlier, version);
  bool whole = true;
  for (const std::string& folder : plan.remove) whole = removed(pathIn(disks, folder)) && whole;

  std::vector<DiskRecord> records(found.size());
  for (const std::size_t i : plan.keep) records[i] = *earlier.at(ids[i]);
  earlier.clear();
  std::vector<DiskJob> jobs;
  for (const std::size_t i : plan.make) {
    const std::string folder = disks + "/" + ids[i] + ".part";
    // A part folder is always made afresh, so that nothing of an earlier try stays in it.
    if (!removed(folder)) return kExitFailure;
    if (std::filesystem::create_directory(folder, error); error) {
      tell("cannot make " + folder + ": " + error.message());
      return kExitFailure;
    }
    jobs.push_back({found[i].source, found[i].source, found[i].sha256, ids[i], folder, version,
                    options.diskMemoryMiB});
  }
  ProgressShown progress(jobs.size());
  progress.show();
  (*pool)->run(jobs, [&](std::size_t job, const DiskRecord& record) {
    const std::size_t i = plan.make[job];
    records[i] = lean(record);
    const std::string final = disks + "/" + ids[i];
    if (!removed(final)) whole = false;
    std::filesystem::rename(jobs[job].folder, final, error);
    if (error) {
      tell("cannot make " + final + ": " + error.message());
      whole = false;
    }
    progress.done(!record.played);
  });
  progress.clear();

  const std::string player = out + "/player";
  whole = removed(player) && whole;
  Player hasPlayer = Player::absent;
  if (const std::optional<std::string> site = siteToCopy(options)) {
    if (const Result<void> copied = copySite(*site, player); copied) {
      hasPlayer = Player::present;
    } else {
      tell("the player is left out: " + copied.failure().what);
      whole = removed(player) && whole;
    }
  }

  const auto write = [&](const std::string& path, std::string_view bytes) {
    if (const Result<void> written = writeWholeFile(path, bytes); !written) {
      tell("cannot write " + written.failure().what);
      whole = false;
    }
  };
  // The pages and the search index, a disk at a time from its whole record.
  AtomicFile searchIndex(out + "/search.json");
  Result<void> searchWritten = searchIndex.write("[");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string folder = disks + "/" + records[i].id;
    const DiskRecord record =
        parseRecord(
            readWholeFile(folder + "/" + std::string(disk_file::record), kRecordLimit).value_or(""))
            .value_or(records[i]);
    const std::string listing =
        record.files.listing
            ? readWholeFile(folder + "/" + std::string(disk_file::listing), kRecordLimit)
                  .value_or("")
            : std::string();
    write(folder + "/" + std::string(disk_file::page), diskPage(record, listing, hasPlayer));
    if (searchWritten) {
      searchWritten = searchIndex.write((i == 0 ? "\n" : ",\n") + searchIndexEntry(record));
    }
  }
  if (searchWritten) searchWritten = searchIndex.write(records.empty() ? "]\n" : "\n]\n");
  if (searchWritten) searchWritten = searchIndex.commit();
  if (!searchWritten) {
    tell("cannot write " + searchWritten.failure().what);
    whole = false;
  }
  write(out + "/" + std::string(kScriptName), galleryScript());
  write(out + "/" + std::string(kStyleName), galleryStyle());
  write(out + "/" + std::string(kIconName), galleryIcon());
  write(out + "/manifest.json", manifestJson(records));
  write(out + "/index.html", indexPage(records, hasPlayer));

  std::size_t failed = 0;
  for (const DiskRecord& record : records) {
    if (record.played) continue;
    ++failed;
    const std::string why = record.message.substr(0, record.message.find('\n'));
    // A file's name may hold anything, a terminal's control sequences among it.
    tell(printableName(record.source) + ": " + why);
  }
  if (failed > 0) {
    tell(std::to_string(failed) + " of " + std::to_string(records.size()) +
         " disks did not play; their pages say why");
  }
  return failed == 0 && whole ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Result<GalleryOptions> parsed = parseGalleryArguments(arguments);
  if (!parsed) {
    tell(parsed.failure().what);
    static_cast<void>(writeAll(STDERR_FILENO, galleryUsageText()));
    return kExitUsage;
  }
  if (parsed->help) {
    static_cast<void>(writeAll(STDOUT_FILENO, galleryHelpText()));
    return 0;
  }
  if (parsed->version) {
    static_cast<void>(writeAll(STDOUT_FILENO, "intro-gallery " INTRO_VERSION "\n"));
    return 0;
  }
  try {
    return run(*parsed);
  } catch (const std::exception& e) {
    tell(std::string("internal error: ") + e.what());
    return kExitFailure;
  }
}
