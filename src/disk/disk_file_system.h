#pragma once
// The magazine's directory on a disk that is one file (an image, an archive): the
// model's FileSystem, and in words why the last open or read failed where the reason is
// the disk's own (a broken cluster chain, an encrypted member), for the line that follows
// the error report.

#include <memory>
#include <string>

#include "runtime/file_system.h"

namespace intro {

// Written by the files of one disk, read once the run is over.
struct DiskFaultNote {
  std::string fault;  // "R2.ASC: its cluster chain loops back to cluster 7", or ""
};

class DiskFileSystem : public FileSystem {
 public:
  DiskFileSystem() : note_(std::make_shared<DiskFaultNote>()) {}
  // The last fault of the disk itself, "" when none: "NAME: reason".
  const std::string& lastFault() const { return note_->fault; }

 protected:
  const std::shared_ptr<DiskFaultNote>& note() const { return note_; }

 private:
  std::shared_ptr<DiskFaultNote> note_;
};

}  // namespace intro
