#pragma once
// One disk made into its gallery files, in the process of a worker of its own: the intro
// played headless on the virtual clock, exactly as `intro --instant --headless
// --no-handover -C DISK` plays it, each frame going to the GIF and the asciicast, the
// final screen to the poster, the thumbnail, the text, the ANSI art and the XBin, and the
// listing and the article beside them. The record (catalog/disk_record.h) is written last.
//
// The run sees a fixed environment, none of the user's: no TERM, no NO_COLOR, so that
// the files are the same wherever the gallery is made (a VGA's colours; the asciicast's
// header has no time and no environment).

#include <string>

#include "catalog/disk_record.h"
#include "runtime/result.h"

namespace intro {

struct DiskJob {
  std::string path;     // absolute, as the run opens it
  std::string source;   // as the record names it
  std::string sha256;   // as found
  std::string id;       // the disk's folder
  std::string folder;   // where its files go (absolute)
  std::string version;  // of the program
  // The memory the module's inspection counts as available: the worker's cap, so that
  // the page says the same wherever and whenever it is made.
  unsigned memoryMiB = 512;
};

// Plays the disk and writes its files and record into job.folder, which exists and is
// empty; the current directory may be changed. Returns the record written, or the
// failure to write a file of the gallery (not of the disk), which ends the worker.
Result<DiskRecord> makeDiskFiles(const DiskJob& job);

}  // namespace intro
