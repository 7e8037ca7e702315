#pragma once
// The disks the SOURCEs given lead to: a SOURCE that is a file is a disk, and so is a
// folder that holds the article; any other folder is searched, each folder below it that
// holds the article is one disk, and each file in it that looks like a disk image or an
// archive (catalog/run_plan.h) is one. A symbolic link inside a folder is never followed,
// so that nothing outside what was given is read; OUT is never searched. Each disk gets
// its SHA-256: of the file, or for a folder of its files' names and digests.

#include <string>
#include <vector>

#include "catalog/run_plan.h"
#include "runtime/result.h"

namespace intro {

struct DiskSearch {
  std::vector<FoundDisk> disks;  // sorted by source
  std::size_t linksSkipped = 0;  // symbolic links met inside folders
};

// A SOURCE that does not exist, or is neither a file nor a folder, is refused. The digests
// are computed by `threads` threads at once (a rerun's cost is mostly theirs).
Result<DiskSearch> findDisks(const std::vector<std::string>& sources, const std::string& out,
                             unsigned threads);

// The SHA-256 of the file at `path`, or of a folder: the names (relative, sorted) and the
// SHA-256 of every regular file under it. Empty when it cannot be read.
std::string diskDigest(const std::string& path);

}  // namespace intro
